#!/usr/bin/env bash
# Draws the program's own artwork into resources/ (run by hand when it changes;
# the PNGs are kept in the repository). Needs ImageMagick.
#
# Every toolbar image and the cursor is drawn once, in the coordinates of its
# 1x size, and rendered twice: NAME.png and NAME@2x.png, which Qt picks on a
# screen of twice the density. The toolbar images carry a dark outline for
# light toolbars and a light rim around it for dark ones.
set -euo pipefail
cd "$(dirname "$0")/../resources"
mkdir -p toolbar icons cursors
# No time stamps in the files, so drawing them again changes no byte.
stable="-define png:exclude-chunks=date,time"

# render SIZE OUT ANTIALIAS MVG: the drawing at 1x, or at 2x when OUT ends in @2x.png.
# Integer coordinates are pixel centres; the affine keeps them on pixel centres at 2x.
render() {
  local size=$1 out=$2 aa=$3 mvg=$4 scale=1
  case "$out" in *@2x.png) scale=2 ;; esac
  local px=$((size * scale)) aaflag=-antialias
  [ "$aa" = aa ] || aaflag=+antialias
  if [ "$scale" = 2 ]; then mvg="affine 2,0,0,2,0.5,0.5 $mvg"; fi
  convert -size "${px}x${px}" xc:none "$aaflag" -draw "$mvg" $stable "$out"
}

# A light rim one device-independent pixel wide around the drawn shape, under it.
rim() {
  local file=$1 kernel=Diamond:1
  case "$file" in *@2x.png) kernel=Disk:2 ;; esac
  convert "$file" \( +clone -alpha extract -morphology Dilate "$kernel" \
    -background '#ffffff' -alpha shape \) +swap -compose over -composite $stable "$file"
}

# toolbar NAME ANTIALIAS MVG: a 16 x 16 toolbar image and its 32 x 32 version.
toolbar() {
  local name=$1 aa=$2 mvg=$3 out
  for out in "toolbar/$name.png" "toolbar/$name@2x.png"; do
    render 16 "$out" "$aa" "$mvg"
    rim "$out"
  done
}

# A magnifying glass.
toolbar search aa "stroke-linecap round
  stroke '#4a2404' stroke-width 3.2 line 9.6,9.6 13,13
  stroke '#c07a2c' stroke-width 1.5 line 9.9,9.9 12.8,12.8
  fill '#cfe8ff' stroke '#1c2a3a' stroke-width 1.3 circle 6,6 6,10.2
  fill none stroke '#ffffff' stroke-width 1 arc 3.2,3.2 8.8,8.8 185,265"
# A plus.
toolbar add crisp "fill '#2fa23f' stroke '#0d4716' stroke-width 1
  polygon 6,2 9,2 9,6 13,6 13,9 9,9 9,13 6,13 6,9 2,9 2,6 6,6"
# A minus.
toolbar delete crisp "fill '#d03030' stroke '#5c0d0d' stroke-width 1 rectangle 2,6 13,9"
# A pencil, point down to the left.
toolbar change aa "stroke '#3b2a10' stroke-width 1 stroke-linejoin round
  fill '#f0c987' polygon 2.5,12.5 6.1,11.58 3.42,8.9
  fill '#ffd21f' polygon 3.42,8.9 6.1,11.58 11.62,6.06 8.94,3.38
  fill '#e8849a' polygon 8.94,3.38 11.62,6.06 13.17,4.51 10.49,1.83
  stroke none fill '#3b2a10' polygon 2.5,12.5 3.7,12 3,11.3"
# Two pages, the front one with lines of text.
toolbar copy crisp "stroke '#303030' stroke-width 1 fill '#ffffff'
  rectangle 1,1 8,10 rectangle 5,4 13,13
  stroke '#7a8898' line 7,7 11,7 line 7,9 11,9 line 7,11 10,11"
# A globe.
toolbar browser aa "fill '#2f7fd0' stroke '#0f2f57' stroke-width 1 circle 7,7 7,1
  fill none stroke '#d6ecff' stroke-width 0.8 ellipse 7,7 2.5,5.6 0,360
  line 1.6,7 12.4,7 line 2.3,4 11.7,4 line 2.3,10 11.7,10"
# A pocket calculator.
toolbar calculator crisp "fill '#5a5a5a' stroke '#1e1e1e' stroke-width 1 roundrectangle 2,1 13,14 2,2
  stroke none fill '#cde8c8' rectangle 4,3 11,5
  fill '#ffffff' rectangle 4,7 5,8 rectangle 7,7 8,8 rectangle 10,7 11,8
  rectangle 4,10 5,11 rectangle 7,10 8,11
  fill '#ff9040' rectangle 10,10 11,13"
# Four colour swatches.
toolbar pigmora crisp "stroke '#000000' stroke-width 1
  fill '#ff0000' rectangle 1,1 6,6 fill '#00cc00' rectangle 8,1 13,6
  fill '#0000ff' rectangle 1,8 6,13 fill '#ffcc00' rectangle 8,8 13,13"

# Window icon, 32 x 32: a page with lines under a number tab
convert -size 32x32 xc:none -fill white -stroke '#2b4b73' -strokewidth 2 -draw 'roundrectangle 5,3 26,29 3,3' \
  -stroke '#7a8da5' -strokewidth 2 -draw 'line 10,14 22,14' -draw 'line 10,19 22,19' -draw 'line 10,24 18,24' \
  -stroke none -fill '#d03030' -draw 'roundrectangle 9,5 20,10 2,2' $stable icons/tessary.png

# Link cursor, 32 x 32 and 64 x 64: a pointing hand, white with a black outline,
# the fingertip at column 12, row 1 (24, 2 in the larger one)
for out in cursors/hand.png cursors/hand@2x.png; do
  render 32 "$out" aa "fill '#ffffff' stroke '#000000' stroke-width 1
    roundrectangle 10,1 14,16 2,2
    roundrectangle 14,10 18,18 2,2 roundrectangle 18,11 22,19 2,2 roundrectangle 22,12 26,20 2,2
    roundrectangle 8,14 26,28 4,4 roundrectangle 5,13 10,21 2,2
    stroke none rectangle 11,14 25,20"
done
