#!/usr/bin/env bash
# Builds Folvex and runs its main job.  The programs pixmount and lineroll are
# not built yet: for now this builds the library, its tests and benchmarks,
# and says so.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${FOLVEX_BUILD_ROOT:-$top/build}
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j "$(nproc)"
if [ -x "$out/pixmount" ] && [ -x "$out/lineroll" ]; then
  "$out/pixmount" -o "$out/images.pdf" "$top"/tests/data/images/*
  "$out/lineroll" -o "$out/text.pdf" "$top/README.md"
  echo "wrote $out/images.pdf and $out/text.pdf"
else
  echo "built the Folvex library in $out (the programs pixmount and lineroll are not part of this build yet)"
fi
