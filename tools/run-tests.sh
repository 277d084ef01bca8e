#!/usr/bin/env bash
# Builds Folvex and runs every test: a normal build with warnings as errors,
# then a build under AddressSanitizer and UBSan (leak checking on), then each
# fuzz target for a fixed number of runs from its seed corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
out=${FOLVEX_BUILD_ROOT:-$top/build-ci}

echo "== normal build"
cmake -S "$top" -B "$out/normal" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLVEX_WERROR=ON >/dev/null
cmake --build "$out/normal" -j "$jobs"
(cd "$out/normal" && ctest --output-on-failure -j "$jobs")

echo "== sanitizer build"
cmake -S "$top" -B "$out/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFOLVEX_WERROR=ON \
      -DFOLVEX_SANITIZE=ON -DFOLVEX_BENCH=OFF >/dev/null
cmake --build "$out/asan" -j "$jobs"
(cd "$out/asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j "$jobs")

if ls "$top"/fuzz/fuzz_*.cpp >/dev/null 2>&1 && command -v clang++ >/dev/null; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ cmake -S "$top" -B "$out/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFOLVEX_SANITIZE=ON -DFOLVEX_FUZZ=ON -DFOLVEX_TESTS=OFF -DFOLVEX_BENCH=OFF >/dev/null
  cmake --build "$out/fuzz" -j "$jobs"
  for f in "$top"/fuzz/fuzz_*.cpp; do
    name=$(basename "$f" .cpp)
    corpus="$top/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "-- $name"
    ASAN_OPTIONS=detect_leaks=1 "$out/fuzz/fuzz/$name" -runs=20000 -seed=1 "$work" >"$work.log" 2>&1 \
      || { tail -50 "$work.log"; exit 1; }
    tail -1 "$work.log"
    rm -rf "$work" "$work.log"
  done
fi
echo "all tests passed"
