#!/usr/bin/env bash
# Draws the program's own artwork into resources/ (run by hand when it changes;
# the PNGs are kept in the repository). Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../resources"
mkdir -p toolbar icons cursors
c() { convert -size "$1" xc:none "${@:3}" "$2"; }

# Toolbar, 16 x 16
c 16x16 toolbar/search.png -stroke '#202020' -strokewidth 1 -fill '#3a6ea5' \
  -draw 'roundrectangle 1,6 7,14 2,2' -draw 'roundrectangle 9,6 15,14 2,2' \
  -fill '#202020' -draw 'rectangle 6,7 10,10' -draw 'rectangle 2,2 5,6' -draw 'rectangle 11,2 14,6' \
  -fill '#bfe3ff' -stroke none -draw 'circle 4,11 4,9' -draw 'circle 12,11 12,9'
c 16x16 toolbar/add.png -fill '#1f8f2f' -draw 'rectangle 6,2 9,13' -draw 'rectangle 2,6 13,9'
c 16x16 toolbar/delete.png -fill '#c02020' -draw 'rectangle 2,6 13,9'
c 16x16 toolbar/change.png -stroke '#505a66' -strokewidth 3 -draw 'line 3,13 10,6' \
  -fill none -strokewidth 2 -draw 'arc 8,1 15,8 120,420'
c 16x16 toolbar/copy.png -stroke '#404040' -fill white -draw 'rectangle 1,1 9,11' -draw 'rectangle 6,4 14,14' \
  -stroke '#8090a0' -draw 'line 8,7 12,7' -draw 'line 8,9 12,9' -draw 'line 8,11 11,11'
c 16x16 toolbar/browser.png -fill '#2f7fd0' -stroke '#1a4a80' -draw 'circle 7.5,7.5 7.5,1' \
  -fill none -stroke '#cfe8ff' -draw 'ellipse 7.5,7.5 3,6.5 0,360' -draw 'line 1,7.5 14,7.5' \
  -draw 'line 2,4.5 13,4.5' -draw 'line 2,10.5 13,10.5'
c 16x16 toolbar/calculator.png -fill '#5a5a5a' -stroke '#303030' -draw 'roundrectangle 2,0 13,15 2,2' \
  -fill '#cde8c8' -stroke none -draw 'rectangle 4,2 11,5' -fill white \
  -draw 'rectangle 4,7 5,8' -draw 'rectangle 7,7 8,8' -draw 'rectangle 10,7 11,8' \
  -draw 'rectangle 4,10 5,11' -draw 'rectangle 7,10 8,11' -fill '#ff9040' -draw 'rectangle 10,10 11,13' \
  -fill white -draw 'rectangle 4,13 8,13'
c 16x16 toolbar/pigmora.png -stroke black -strokewidth 1 \
  -fill '#ff0000' -draw 'rectangle 0,0 6,6' -fill '#00cc00' -draw 'rectangle 8,0 14,6' \
  -fill '#0000ff' -draw 'rectangle 0,8 6,14' -fill '#ffcc00' -draw 'rectangle 8,8 14,14'

# Window icon, 32 x 32: a page with lines under a number tab
c 32x32 icons/tessary.png -fill white -stroke '#2b4b73' -strokewidth 2 -draw 'roundrectangle 5,3 26,29 3,3' \
  -stroke '#7a8da5' -strokewidth 2 -draw 'line 10,14 22,14' -draw 'line 10,19 22,19' -draw 'line 10,24 18,24' \
  -stroke none -fill '#d03030' -draw 'roundrectangle 9,5 20,10 2,2'

# Link cursor, 32 x 32: a pointing hand, fingertip at column 12, row 1
c 32x32 cursors/hand.png -fill white -stroke black -strokewidth 1 \
  -draw 'roundrectangle 10,1 14,16 2,2' \
  -draw 'roundrectangle 14,10 18,18 2,2' -draw 'roundrectangle 18,11 22,19 2,2' -draw 'roundrectangle 22,12 26,20 2,2' \
  -draw 'roundrectangle 8,14 26,28 4,4' -draw 'roundrectangle 5,13 10,21 2,2' \
  -stroke none -draw 'rectangle 11,14 25,20'
