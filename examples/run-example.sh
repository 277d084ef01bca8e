#!/bin/sh
# Runs one example program and checks what it wrote.
# run-example.sh QPDF PDFTOTEXT TEXT PDF... -- PROGRAM ARGS...
# Every PDF must exist afterwards and pass qpdf --check; the first must
# contain TEXT (unless TEXT is empty) when pdftotext reads it.
set -e
qpdf=$1 pdftotext=$2 text=$3
shift 3
pdfs=""
while [ "$1" != "--" ]; do pdfs="$pdfs $1"; shift; done
shift
for f in $pdfs; do rm -f "$f"; done
"$@"
first=""
for f in $pdfs; do
  [ -n "$first" ] || first=$f
  "$qpdf" --check "$f" > /dev/null || { echo "qpdf --check failed: $f"; exit 1; }
done
if [ -n "$text" ]; then
  "$pdftotext" "$first" - | grep -qF "$text" || { echo "'$text' not in $first"; exit 1; }
fi
