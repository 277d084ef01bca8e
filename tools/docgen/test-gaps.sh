#!/bin/sh
# The generator must stop when the descriptions and the tables part ways:
# a parameter key without its description, or a description of an option
# no table has.  With the descriptions as committed it must succeed.
# test-gaps.sh GENERATOR DESCDIR
set -e
gen=$1 src=$2
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT

cp "$src"/options.txt "$d"
grep -v '^compress |' "$src"/parameters.txt > "$d"/parameters.txt
if "$gen" "$d" "$d" 2>/dev/null; then
  echo "a parameter key without a description passed"; exit 1
fi

cp "$src"/parameters.txt "$d"
echo '* nosuchoption | - | no such option' >> "$d"/options.txt
if "$gen" "$d" "$d" 2>/dev/null; then
  echo "a description of an unknown option passed"; exit 1
fi

cp "$src"/options.txt "$d"
"$gen" "$d" "$d" 2>/dev/null
