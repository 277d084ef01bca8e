#!/usr/bin/env bash
# Lists the public functions that folvex.h declares (FOLVEX_API) and the
# shared library of a build does not define.  Argument: the build
# directory.  Exit status 0; with --none, 1 when any is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: list-missing-api.sh BUILD_DIR [--none]}
so="$build/libfolvex.so"
[ -e "$so" ] || { echo "list-missing-api: $so is missing" >&2; exit 1; }

declared=$(sed -n 's/^FOLVEX_API[^(]*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' \
           "$top/libs/folvex/api/folvex.h" | sort -u)
defined=$(nm -D --defined-only "$so" | awk 'NF >= 3 {print $3}' | sed 's/@.*//' | sort -u)
missing=$(comm -23 <(echo "$declared") <(echo "$defined"))

[ -n "$missing" ] && printf '%s\n' "$missing"
echo "$(printf '%s' "$missing" | grep -c . || true) of $(echo "$declared" | grep -c .) declared functions not defined"
if [ "${2:-}" = "--none" ] && [ -n "$missing" ]; then exit 1; fi
exit 0
