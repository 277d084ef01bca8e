#!/usr/bin/env bash
# Lists the least bodies still in the tree: every function marked with
# PDF_UNBUILT, with its file, line and kind.  Exit status 0; with --none,
# exit status 1 when any is left.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
out=$( { grep -rn --include='*.cpp' --include='*.h' -E 'PDF_UNBUILT\([^,]*, *unbuilt_(noop|fails)\)' $(ls -d libs progs 2>/dev/null) || true; } |
      { grep -v 'define PDF_UNBUILT' || true; } | { grep -vE '^[^:]+:[0-9]+: *(\*|/\*|//)' || true; } |
      sed -E 's/^([^:]+):([0-9]+):.*unbuilt_(noop|fails).*/\1 \2 \3/' |
      while read -r file line kind; do
          # the function is the last definition line above the mark
          fn=$(head -n "$line" "$file" | grep -E '^[a-zA-Z].*\(' | tail -1 | sed -E 's/^.*[ *]([a-zA-Z_0-9]+)\(.*/\1/')
          printf '%s:%s %s %s\n' "$file" "$line" "$kind" "$fn"
      done)
[ -n "$out" ] && printf '%s\n' "$out"
echo "$(printf '%s' "$out" | grep -c . || true) least bodies"
if [ "${1:-}" = "--none" ] && [ -n "$out" ]; then exit 1; fi
exit 0
