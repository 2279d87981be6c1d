#!/bin/sh
# Makes the host tests' panel bitmaps: flat colours with sharp blocks, so that a screenshot of
# a window compares pixel for pixel. Run from this folder.
set -e
convert -size 200x150 xc:'#3060a0' -fill '#f0c020' -draw 'rectangle 20,20 79,59' \
        -fill '#ffffff' -draw 'rectangle 120,90 189,139' -type TrueColor BMP3:main.bmp
convert -size 120x80 xc:'#a03030' -fill '#20c040' -draw 'rectangle 10,10 49,39' \
        -type TrueColor BMP3:dialog.bmp
