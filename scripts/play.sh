#!/usr/bin/env bash
# Sets up, builds and plays the demo full screen at the screen's size (--fullscreen --render auto;
# the first run at a size draws its pictures once, a few seconds). Any key ends the show.
# Usage: scripts/play.sh [PROGRAM OPTIONS...]
# Options are handed to the program and replace those two (build/nordlys --help lists them):
#   scripts/play.sh --scale 3           # the show as designed, in a window
# When no display can be opened, records the show to build/nordlys.mp4 instead (about 15 s on
# 15 cores) and says where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in -h | --help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
"$root/scripts/setup.sh" "$root/build"
if ! "$root/build/nordlys" --window-check 2>/dev/null; then
  . "$root/scripts/needpackages.sh"
  needpackages ffmpeg
  echo "No display can be opened: recording the show to $root/build/nordlys.mp4 instead (about 15 s on 15 cores)."
  "$root/build/nordlys" --data "$root/build/data" --capture "$root/build/nordlys.mp4" "$@"
  echo "The recording is $root/build/nordlys.mp4"
  exit 0
fi
if [ $# -eq 0 ]; then set -- --fullscreen --render auto; fi
exec "$root/build/nordlys" --data "$root/build/data" "$@"
