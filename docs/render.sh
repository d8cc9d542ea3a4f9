#!/usr/bin/env bash
# Makes docs/render.png: the same moment of four scenes as designed (320x200, shown 4:3) and drawn
# natively at 1920x1080 (--render), side by side. Both recordings run at 10 frames a second (a scene ends at the first frame after its music position:
# at a lower rate the two would part by up to a frame).
# Usage: docs/render.sh [BUILD_DIR]   (needs ImageMagick's convert and montage, the DejaVu fonts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$build/nordlys" --data "$build/data" --frames "$frames/exact" --fps 10 --final-seconds 3 >/dev/null
"$build/nordlys" --data "$build/data" --frames "$frames/hd" --fps 10 --final-seconds 3 --render 1920x1080 >/dev/null
# The title, the flow with its motif, the structure, a sliding word.
seconds=(15 63 150 186)
names=("1 smeared picture" "3 flow" "6 str objects" "8 yoman objects")
args=()
for i in "${!seconds[@]}"; do
  n=$(awk -v s="${seconds[$i]}" 'BEGIN { printf "%06d", s * 10 }')
  convert "$frames/exact/frame$n.png" -filter point -resize '960x720!' "$frames/e$n.png"
  args+=(-label "${names[$i]}: exact" "$frames/e$n.png" -label "${names[$i]}: --render 1920x1080" "$frames/hd/frame$n.png")
done
montage "${args[@]}" -tile 2x4 -geometry '640x360+6+6' -background '#05070d' -fill '#cfe8ff' \
        -font DejaVu-Sans -pointsize 15 "$root/docs/render.png"
echo "wrote $root/docs/render.png"
