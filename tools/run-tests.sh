#!/usr/bin/env bash
# Builds Folvex and runs every test: a normal build with warnings as errors
# (with it the check of the exported names and the install test), the same
# tests built with clang and in GCC Release (the optimiser finds warnings
# of its own), all three with warnings as errors, then a build under
# AddressSanitizer and UBSan (leak checking on), the threads test under
# ThreadSanitizer, then every fuzz target for a fixed time, all targets at
# once.
#
# Environment: FOLVEX_BUILD_ROOT (build folders, default build-ci),
# FOLVEX_FUZZ_SECONDS (time per fuzz target, default 60).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
out=${FOLVEX_BUILD_ROOT:-$top/build-ci}
fuzz_seconds=${FOLVEX_FUZZ_SECONDS:-60}

echo "== normal build"
cmake -S "$top" -B "$out/normal" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLVEX_WERROR=ON >/dev/null
cmake --build "$out/normal" -j "$jobs"
(cd "$out/normal" && ctest --output-on-failure -j "$jobs")

echo "== exported names"
bash "$top/tools/check-exports.sh" "$out/normal"

echo "== least bodies left"
bash "$top/tools/list-unbuilt.sh" --none

if command -v clang++ >/dev/null; then
  echo "== clang build"
  CC=clang CXX=clang++ cmake -S "$top" -B "$out/clang" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFOLVEX_WERROR=ON -DFOLVEX_BENCH=OFF >/dev/null
  cmake --build "$out/clang" -j "$jobs"
  (cd "$out/clang" && ctest --output-on-failure -j "$jobs")
fi

echo "== GCC Release build"
CC=gcc CXX=g++ cmake -S "$top" -B "$out/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DFOLVEX_WERROR=ON -DFOLVEX_BENCH=OFF >/dev/null
cmake --build "$out/release" -j "$jobs"
(cd "$out/release" && ctest --output-on-failure -j "$jobs")

echo "== sanitizer build"
cmake -S "$top" -B "$out/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFOLVEX_WERROR=ON \
      -DFOLVEX_SANITIZE=ON -DFOLVEX_BENCH=OFF >/dev/null
cmake --build "$out/asan" -j "$jobs"
(cd "$out/asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j "$jobs")

echo "== thread sanitizer (two contexts in two threads)"
tsan=-fsanitize=thread
cmake -S "$top" -B "$out/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLVEX_BENCH=OFF \
      -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" \
      -DCMAKE_SHARED_LINKER_FLAGS="$tsan" >/dev/null
cmake --build "$out/tsan" -j "$jobs" --target test_threads
TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tools/tsan.supp" "$out/tsan/tests/test_threads"

if ls "$top"/fuzz/fuzz_*.cpp >/dev/null 2>&1 && command -v clang++ >/dev/null; then
  echo "== fuzz targets (${fuzz_seconds} s each, in parallel)"
  CC=clang CXX=clang++ cmake -S "$top" -B "$out/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFOLVEX_SANITIZE=ON -DFOLVEX_FUZZ=ON -DFOLVEX_TESTS=OFF -DFOLVEX_BENCH=OFF >/dev/null
  cmake --build "$out/fuzz" -j "$jobs"
  bash "$top/tools/run-fuzz.sh" "$out/fuzz" "$fuzz_seconds"
fi
echo "all tests passed"
