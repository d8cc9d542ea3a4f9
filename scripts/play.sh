#!/usr/bin/env bash
# Sets up, builds and plays the demo in a window. Extra arguments go to the program.
# When no display can be opened, records the show to build/nordlys.mp4 instead and says where.
# Until the demo program exists, plays the moving test picture instead, in build/play/ with the
# mode its vmode.cfg names; NORDLYS_VMODE="640x480x16 --double" (any nordlys-vmode name) picks one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
if [ -x "$root/build/nordlys" ]; then
  if ! "$root/build/nordlys" --window-check 2>/dev/null; then
    echo "No display can be opened: recording the show to $root/build/nordlys.mp4 instead (a few minutes)."
    "$root/build/nordlys" --data "$root/build/data" --capture "$root/build/nordlys.mp4" "$@"
    echo "The recording is $root/build/nordlys.mp4"
    exit 0
  fi
  exec "$root/build/nordlys" --data "$root/build/data" "$@"
fi
mkdir -p "$root/build/play"
cd "$root/build/play"
if [ -n "${NORDLYS_VMODE:-}" ]; then
  # shellcheck disable=SC2086  # the mode name and its flag are separate words
  "$root/build/nordlys-vmode" $NORDLYS_VMODE
elif [ ! -f vmode.cfg ]; then
  "$root/build/nordlys-vmode" 320x200x32
fi
exec "$root/build/nordlys-testpicture" "$@"
