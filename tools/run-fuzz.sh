#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time, all at once.
#
#   run-fuzz.sh FUZZ_BUILD_DIR [SECONDS]     (default 60 seconds)
#
# Each target runs on a copy of its seed corpus fuzz/corpus/<name>/, so the
# inputs it finds do not pile up in the tree.  An input that fails a target
# (crash-*, leak-*, timeout-*, oom-*) is copied into fuzz/corpus/<name>/,
# where it stays as a seed that every later run tries first, and the run
# fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: run-fuzz.sh FUZZ_BUILD_DIR [SECONDS]}
seconds=${2:-60}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names=()
pids=()
for f in "$top"/fuzz/fuzz_*.cpp; do
  name=$(basename "$f" .cpp)
  short=${name#fuzz_}
  exe="$build/fuzz/$name"
  [ -x "$exe" ] || { echo "run-fuzz: $exe is not built" >&2; exit 1; }
  mkdir -p "$work/$short/corpus" "$work/$short/artifacts"
  if [ -d "$top/fuzz/corpus/$short" ]; then
    cp -r "$top/fuzz/corpus/$short"/. "$work/$short/corpus"/
  fi
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$exe" -max_total_time="$seconds" -timeout=30 -seed=1 \
    -artifact_prefix="$work/$short/artifacts/" \
    "$work/$short/corpus" >"$work/$short/log" 2>&1 &
  names+=("$short")
  pids+=("$!")
done

failed=0
for i in "${!pids[@]}"; do
  short=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "-- fuzz_$short: $(grep -m1 -E '^Done [0-9]+ runs' "$work/$short/log" || tail -1 "$work/$short/log")"
  else
    failed=1
    echo "-- fuzz_$short FAILED"
    tail -60 "$work/$short/log"
    mkdir -p "$top/fuzz/corpus/$short"
    for a in "$work/$short/artifacts"/*; do
      [ -e "$a" ] || continue
      cp "$a" "$top/fuzz/corpus/$short/"
      echo "   kept $(basename "$a") in fuzz/corpus/$short/"
    done
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "run-fuzz: a fuzz target failed; its input is kept in fuzz/corpus/" >&2
  exit 1
fi
