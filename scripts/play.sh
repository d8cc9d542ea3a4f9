#!/usr/bin/env bash
# Sets up, builds and plays the demo in a window. Extra arguments go to the program
# (build/nordlys --help lists them). When no display can be opened, records the show to
# build/nordlys.mp4 instead and says where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
if ! "$root/build/nordlys" --window-check 2>/dev/null; then
  echo "No display can be opened: recording the show to $root/build/nordlys.mp4 instead (a few minutes)."
  "$root/build/nordlys" --data "$root/build/data" --capture "$root/build/nordlys.mp4" "$@"
  echo "The recording is $root/build/nordlys.mp4"
  exit 0
fi
exec "$root/build/nordlys" --data "$root/build/data" "$@"
