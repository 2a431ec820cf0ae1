#!/usr/bin/env bash
# Draws the window icon (icon.png, 256 x 256 RGBA): an amber cartridge on a dark rounded tile.
# Needs ImageMagick; the PNG is committed, so this only runs when the artwork changes.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  \( -size 240x240 gradient:'#1F2738-#0A0E15' \
     \( -size 240x240 xc:none -fill white -draw 'roundrectangle 0,0 239,239 52,52' \) \
     -alpha off -compose CopyOpacity -composite \) -geometry +8+8 -compose Over -composite \
  -fill '#DCB963' -draw 'roundrectangle 66,44 190,212 14,14' \
  -fill '#DCB963' -draw 'rectangle 66,44 190,90' \
  -fill '#1F2738' -draw 'polygon 160,44 190,44 190,74' \
  -fill '#0D1118' -draw 'roundrectangle 84,86 172,160 8,8' \
  -fill '#CBA34D' -draw 'roundrectangle 94,96 162,150 5,5' \
  -fill '#0D1118' -draw 'rectangle 84,184 92,212' -draw 'rectangle 100,184 108,212' \
  -draw 'rectangle 116,184 124,212' -draw 'rectangle 132,184 140,212' \
  -draw 'rectangle 148,184 156,212' -draw 'rectangle 164,184 172,212' \
  -fill '#0D1118' -draw 'rectangle 66,204 190,212' \
  -define png:color-type=6 PNG32:icon.png
