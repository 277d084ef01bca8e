#!/usr/bin/env bash
# Builds Folvex and runs its main job: pixmount turns the sample images into
# one PDF (a page per image), lineroll turns a text file (this README) into
# another.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${FOLVEX_BUILD_ROOT:-$top/build}
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j "$(nproc)" --target pixmount lineroll
"$out/pixmount" -o "$out/images.pdf" "$top"/tests/data/images/*.jpg \
  "$top"/tests/data/images/*.png "$top"/tests/data/images/*.tif
"$out/lineroll" -o "$out/text.pdf" "$top/README.md"
echo "wrote $out/images.pdf and $out/text.pdf"
