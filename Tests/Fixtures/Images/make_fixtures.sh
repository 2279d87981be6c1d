#!/usr/bin/env bash
# Remakes the small BMP files the BMP reader's fuzzer starts from, with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/BmpSeeds"
src=$(mktemp --suffix=.png)
trap 'rm -f "$src"' EXIT
convert -seed 11 -size 9x5 plasma:fractal "$src"
convert "$src" -type bilevel BMP:bilevel-v4.bmp
convert "$src" -colors 16 -type palette -compress none BMP:palette4-v5.bmp
convert "$src" -colors 40 -type palette -compress none BMP3:palette8-info.bmp
convert "$src" -colors 40 -type palette BMP3:palette8-rle.bmp
convert "$src" -type truecolor BMP2:truecolor-core.bmp
convert "$src" -type truecolor BMP3:truecolor-info.bmp
