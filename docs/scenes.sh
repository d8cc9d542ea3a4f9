#!/usr/bin/env bash
# Makes docs/scenes.png, the contact sheet of the ten scenes, from a recording of the show:
# build/nordlys --frames at 2 frames a second, then one frame of each scene, shown 4:3 as on a CRT.
# Usage: docs/scenes.sh [BUILD_DIR]   (needs ImageMagick's montage and the DejaVu fonts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$build/nordlys" --data "$build/data" --frames "$frames" --fps 2 --final-seconds 3 >/dev/null
# Seconds of the show, one in each scene (at 0.12 s a row): the title, the balls, the flow with
# its motif, the jitter, a word overlay, the structure, both flash pictures, a sliding word, the end.
seconds=(15 50 63 96 117 150 168 186 231.5 263)
names=("1 smeared picture" "2 ball objects" "3 flow" "4 jitter" "5 yo objects"
       "6 str objects" "7 flashes" "8 yoman objects" "9 flashes" "10 final picture")
args=()
for i in "${!seconds[@]}"; do
  n=$(awk -v s="${seconds[$i]}" 'BEGIN { printf "%06d", s * 2 }')
  args+=(-label "${names[$i]}" "$frames/frame$n.png")
done
montage "${args[@]}" -tile 5x2 -geometry '320x240!+6+6' -background '#05070d' -fill '#cfe8ff' \
        -font DejaVu-Sans -pointsize 15 "$root/docs/scenes.png"
echo "wrote $root/docs/scenes.png"
