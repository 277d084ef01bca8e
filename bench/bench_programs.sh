#!/usr/bin/env bash
# Times the two programs against their floors, with peak memory:
#   pixmount over N generated 12-megapixel JPEGs (default 200), transcoding
#   and passing through, next to `cat` and `jpegtran -copy none` of the
#   same files; lineroll over a 50,000-line text next to `gzip -6`.
# Every command runs REPEAT times (default 3): the best time, the largest
# peak.
# Usage: bench/bench_programs.sh BUILD_DIR [N] [REPEAT]
# Needs /usr/bin/time, cjpeg and jpegtran (Debian: time, libjpeg-turbo-progs)
# and pdfinfo (poppler-utils) for the check of the documents made.
set -euo pipefail
build=${1:?usage: bench_programs.sh BUILD_DIR [N] [REPEAT]}
n=${2:-200}
repeat=${3:-3}
work=$(mktemp -d /tmp/folvex-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# one smooth 4000x3000 RGB picture, encoded with N different qualities so
# that no two files are alike
python3 - "$work/src.ppm" <<'PY'
import sys
w, h = 4000, 3000
with open(sys.argv[1], 'wb') as f:
    f.write(b'P6 %d %d 255\n' % (w, h))
    row = bytearray(3 * w)
    for y in range(h):
        for x in range(w):
            row[3*x] = (x * 255 // w) & 255
            row[3*x+1] = (y * 255 // h) & 255
            row[3*x+2] = ((x ^ y) >> 4) & 255
        f.write(row)
PY
for i in $(seq 1 "$n"); do
    cjpeg -quality $((60 + i % 35)) "$work/src.ppm" >"$work/img$i.jpg"
done
rm "$work/src.ppm"
largest=$(ls -S "$work"/img*.jpg | head -1)
echo "files: $n, $(du -sh "$work" | cut -f1) in all, largest $(stat -c %s "$largest") bytes"

declare -A secs kbs
# key label command...: best wall time of REPEAT runs (milliseconds kept),
# largest peak RSS
measure() {
    local key=$1 label=$2; shift 2
    local best="" peak=0 i t0 t1 ms kb
    for i in $(seq 1 "$repeat"); do
        t0=$(date +%s%N)
        if ! /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"; then
            echo "$label failed:" >&2
            tail -5 "$work/err.txt" >&2
            exit 1
        fi
        t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000000 ))
        kb=$(tail -1 "$work/time.txt")
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
        if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
    done
    secs[$key]=$best
    kbs[$key]=$peak
    printf '%-24s %9.3f s  %8d KB peak\n' "$label" "$(awk -v ms="$best" 'BEGIN {print ms / 1000}')" "$peak"
}
pages() {   # file expected-pages: refuses a document without all its pages
    local got
    got=$(pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}')
    if [ "$got" != "$2" ]; then
        echo "$1: ${got:-no} pages, expected $2" >&2
        exit 1
    fi
    echo "    $1: $got pages, $(stat -c %s "$1") bytes"
}
ratio() { python3 -c "import sys; a,b=map(float,sys.argv[1:]); print('%.2f' % (a/max(b,1.0)))" "$1" "$2"; }

cd "$work"
measure cat "cat" sh -c 'cat img*.jpg >/dev/null'
measure jpegtran "jpegtran -copy none" sh -c 'for f in img*.jpg; do jpegtran -copy none "$f" >/dev/null; done'
measure pix "pixmount" "$build/pixmount" -o out.pdf $(ls img*.jpg)
pages out.pdf "$n"
measure pass "pixmount passthrough" "$build/pixmount" -i "passthrough=true" -o out2.pdf $(ls img*.jpg)
pages out2.pdf "$n"

python3 - "$work/text.txt" <<'PY'
import sys
with open(sys.argv[1], 'w') as f:
    for i in range(50000):
        f.write('%6d  The quick brown fox jumps over the lazy dog; %d\n' % (i, i * 7919))
PY
measure gzip "gzip -6" sh -c 'gzip -6 -c text.txt >/dev/null'
measure line "lineroll" "$build/lineroll" -o text.pdf text.txt
pages text.pdf 758   # 66 lines a page

echo "pixmount / jpegtran -copy none:   $(ratio "${secs[pix]}" "${secs[jpegtran]}")  (target 1.1)"
echo "pixmount passthrough / cat:       $(ratio "${secs[pass]}" "${secs[cat]}")  (target 2)"
echo "pixmount passthrough peak:        $(( kbs[pass] / 1024 )) MB  (target under largest file + 16 MB = $(( ($(stat -c %s "$largest") / 1024 + 16384) / 1024 )) MB)"
echo "lineroll / gzip -6:               $(ratio "${secs[line]}" "${secs[gzip]}")  (target 1.5)"
echo "lineroll peak:                    $(( kbs[line] / 1024 )) MB  (target under 20 MB)"
