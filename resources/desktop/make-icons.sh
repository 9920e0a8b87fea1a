#!/usr/bin/env bash
# Draws the programs' PNG icons from their SVG sources (run by hand when an
# SVG changes; the PNGs are kept in the repository). The two smallest sizes
# have SVGs of their own, drawn on whole pixels; the others come from the
# full drawing. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for program in tessary pigmora; do
  for size in 16 24 32 48 64 128 256; do
    source=$program.svg
    [ -e "$program-$size.svg" ] && source=$program-$size.svg
    mkdir -p "icons/$size"
    rsvg-convert --width "$size" --height "$size" "$source" --output "icons/$size/$program.png"
  done
done
