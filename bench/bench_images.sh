#!/usr/bin/env bash
# Times pixmount over TIFF and PNG files against their floors, with peak
# memory:
#   a PAGES-page CCITT G4 TIFF (default 100, A4 at 300 dpi), passed through,
#   next to `tiff2pdf` and `cat` of the same file;
#   N RGBA PNGs of 1024x768 (default 500), next to the plain zlib work of
#   the same pixels (inflate of each file's image data, deflate at level 6
#   of the RGB pixels the PDF holds; bench/images_tool.cpp; once in whole
#   buffers, the floor, and once a row at a time, as a streaming reader
#   works), and the peak memory of pixmount over N and N/10 files.
# Every command runs REPEAT times (default 3): the best time, the largest
# peak.
# Usage: bench/bench_images.sh BUILD_DIR [PAGES] [N] [REPEAT]
# Needs /usr/bin/time (Debian: time), tiff2pdf (libtiff-tools), pdfinfo and
# pdfimages (poppler-utils), and a C++ compiler with the development files of
# libtiff, libpng and zlib (as the library's build does).
set -euo pipefail
build=${1:?usage: bench_images.sh BUILD_DIR [PAGES] [N] [REPEAT]}
pages=${2:-100}
n=${3:-500}
repeat=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/folvex-bench-images-XXXXXX)
trap 'rm -rf "$work"' EXIT

c++ -std=c++17 -O2 -o "$work/images_tool" "$here/images_tool.cpp" \
    -ltiff -lpng -lz
"$work/images_tool" g4 "$work/fax.tif" "$pages"
mkdir "$work/png"
"$work/images_tool" png "$work/png" "$n"
echo "TIFF: $pages pages G4, $(stat -c %s "$work/fax.tif") bytes;" \
     "PNG: $n files, $(du -sh "$work/png" | cut -f1) in all"

declare -A secs kbs
# key label command...: best wall time of REPEAT runs, largest peak RSS
measure() {
    local key=$1 label=$2; shift 2
    local best="" peak=0 i t0 t1 s kb
    for i in $(seq 1 "$repeat"); do
        t0=$(date +%s%N)
        if ! /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"; then
            echo "$label failed:" >&2
            tail -5 "$work/err.txt" >&2
            exit 1
        fi
        t1=$(date +%s%N)
        s=$(( (t1 - t0) / 1000000 ))
        kb=$(tail -1 "$work/time.txt")
        if [ -z "$best" ] || [ "$s" -lt "$best" ]; then best=$s; fi
        if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
    done
    secs[$key]=$best
    kbs[$key]=$peak
    printf '%-30s %9.3f s  %8d KB peak\n' "$label" "$(awk -v ms="$best" 'BEGIN {print ms / 1000}')" "$peak"
}
# as measure, but the time is what the command prints first (seconds)
measure_self() {
    local key=$1 label=$2; shift 2
    local best="" peak=0 i s kb
    for i in $(seq 1 "$repeat"); do
        if ! /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"; then
            echo "$label failed:" >&2
            tail -5 "$work/err.txt" >&2
            exit 1
        fi
        s=$(awk '{printf "%d", $1 * 1000}' "$work/out.txt")
        kb=$(tail -1 "$work/time.txt")
        if [ -z "$best" ] || [ "$s" -lt "$best" ]; then best=$s; fi
        if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
    done
    secs[$key]=$best
    kbs[$key]=$peak
    printf '%-30s %9.3f s  %8d KB peak  (zlib passes only)\n' "$label" "$(awk -v ms="$best" 'BEGIN {print ms / 1000}')" "$peak"
}
# file expected-pages [image encoding]: refuses a document short of pages
check() {
    local got enc
    got=$(pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}')
    if [ "$got" != "$2" ]; then
        echo "$1: ${got:-no} pages, expected $2" >&2
        exit 1
    fi
    enc=$(pdfimages -list "$1" 2>/dev/null | awk 'NR > 2 {print $9}' | sort | uniq -c | tr -s ' ' | tr '\n' ' ')
    if [ -n "${3:-}" ] && ! echo "$enc" | grep -qw "$3"; then
        echo "$1: images encoded '$enc', expected $3" >&2
        exit 1
    fi
    echo "    $(basename "$1"): $got pages, $(stat -c %s "$1") bytes, images:$enc"
}
ratio() { python3 -c "import sys; a,b=map(float,sys.argv[1:]); print('%.2f' % (a/max(b,1.0)))" "$1" "$2"; }

cd "$work"
measure cat "cat (TIFF)" sh -c 'cat fax.tif >/dev/null'
measure t2p "tiff2pdf" tiff2pdf -o t2p.pdf fax.tif
check t2p.pdf "$pages" ccitt
measure g4 "pixmount (TIFF)" "$build/pixmount" -o g4.pdf fax.tif
check g4.pdf "$pages" ccitt

ls png/img*.png | sort -V >list.txt
head -n $(( n / 10 > 0 ? n / 10 : 1 )) list.txt >list10.txt
measure_self floor "inflate + deflate (PNG)" "$work/images_tool" floor $(cat list.txt)
measure_self rows "  the same, row by row" "$work/images_tool" floor -rows $(cat list.txt)
measure png "pixmount (PNG)" "$build/pixmount" -o png.pdf $(cat list.txt)
check png.pdf "$n"
measure png10 "pixmount ($(wc -l <list10.txt) PNGs)" "$build/pixmount" -o png10.pdf $(cat list10.txt)

echo "pixmount TIFF / tiff2pdf:          $(ratio "${secs[g4]}" "${secs[t2p]}")  (target 2)"
echo "pixmount TIFF / cat:               $(ratio "${secs[g4]}" "${secs[cat]}")"
echo "pixmount PNG / inflate+deflate:    $(ratio "${secs[png]}" "${secs[floor]}")  (target 1.2)"
echo "pixmount PNG / the same by rows:   $(ratio "${secs[png]}" "${secs[rows]}")"
echo "pixmount PNG peak:                 $(( kbs[png] / 1024 )) MB over $n files, $(( kbs[png10] / 1024 )) MB over $(wc -l <list10.txt)  (target under 50 MB)"
