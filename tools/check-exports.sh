#!/usr/bin/env bash
# Checks the surface of a built library (argument: the build directory):
#  - libfolvex.so defines in its dynamic symbol table exactly the functions that
#    folvex.h declares with FOLVEX_API (PDF_* and the five try functions);
#  - libfolvex.so refers to no function of its own that it does not define;
#  - libfolvex.a holds no weak pdf_/PDF_ symbol, neither a weak definition
#    nor a weak reference, and no global without its part's prefix.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: check-exports.sh BUILD_DIR}
so="$build/libfolvex.so"
ar="$build/libfolvex.a"
header="$top/libs/folvex/api/folvex.h"
status=0

for f in "$so" "$ar"; do
  [ -e "$f" ] || { echo "check-exports: $f is missing" >&2; exit 1; }
done

# the public names: every function declared with FOLVEX_API
public=$(sed -n 's/^FOLVEX_API[^(]*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort -u)
bad_public=$(grep -vE '^(PDF_[A-Za-z0-9_]+|pdf_jbuf|pdf_exit_try|pdf_catch|pdf_rethrow|pdf_throw)$' \
             <<<"$public" || true)
if [ -n "$bad_public" ]; then
  echo "check-exports: folvex.h marks non-public names FOLVEX_API:" >&2
  echo "$bad_public" >&2
  status=1
fi

exported=$(nm -D --defined-only "$so" | awk 'NF >= 3 {print $3}' | sed 's/@.*//' | sort -u)
extra=$(comm -23 <(echo "$exported") <(echo "$public"))
if [ -n "$extra" ]; then
  echo "check-exports: libfolvex.so exports names outside the public interface:" >&2
  echo "$extra" | head -50 >&2
  status=1
fi
# every function the header declares is there: a client linking against a
# declared function that the library lacks fails at link time
missing=$(comm -23 <(echo "$public") <(echo "$exported"))
if [ -n "$missing" ]; then
  echo "check-exports: public functions declared in folvex.h but not defined:" >&2
  echo "$missing" | head -50 >&2
  status=1
fi
# a hidden public function would be as wrong as an exported internal one:
# every public name that the static library defines must be exported
defined_static=$(nm --defined-only "$ar" 2>/dev/null | awk 'NF >= 3 && $2 ~ /^[TDRB]$/ {print $3}' | sort -u)
hidden=$(comm -12 <(echo "$defined_static") <(echo "$public") | comm -23 - <(echo "$exported"))
if [ -n "$hidden" ]; then
  echo "check-exports: public functions not exported by libfolvex.so:" >&2
  echo "$hidden" >&2
  status=1
fi

# The name that owns a demangled symbol: of the text before its first '('
# or '<', the last word, and of that the outermost scope ("pdf_trap" of
# "bool pdf_trap<...>(...)", "pdc_exception" of "typeinfo for pdc_exception"
# and of "pdc_exception::~pdc_exception()").  Prints the symbols whose owner
# matches the regex (or, with -v, does not).
owner_awk='{ s = $0; sub(/[(<].*/, "", s); n = split(s, w, / +/);
             split(w[n], q, /::/); name = q[1];
             if ((name ~ re) != invert) print $0 }'
own_names() {   # regex
  sed 's/^ *//' | awk -v re="$1" -v invert=0 "$owner_awk" | sort -u
}
other_names() { # regex
  sed 's/^ *//' | awk -v re="$1" -v invert=1 "$owner_awk" | sort -u
}

# the shared library must be complete: a function of its own that it
# refers to but does not define fails every client at link time
unresolved=$(nm -C -D --undefined-only "$so" | awk '{$1=""; print}' |
             own_names '^(pdc_|pdf_|PDF_|fnt_|tt_)')
if [ -n "$unresolved" ]; then
  echo "check-exports: libfolvex.so refers to functions of its own it does not define:" >&2
  echo "$unresolved" | head -50 >&2
  status=1
fi

# weak symbols of the library's own prefixes
weak=$(nm -C "$ar" 2>/dev/null | awk '$1 ~ /^[WVwv]$/ {$1=""; print} $2 ~ /^[WVwv]$/ {$1=""; $2=""; print}' |
       own_names '^(pdf_|PDF_)')
if [ -n "$weak" ]; then
  echo "check-exports: weak pdf_/PDF_ symbols in libfolvex.a:" >&2
  echo "$weak" | head -50 >&2
  status=1
fi

# Every global of the library carries its part's prefix, so that a client's
# own names cannot collide with it in a static link.  The names listed here
# are fixed by the library's design and keep their form; names the compiler
# and the sanitizers make ("DW.ref.", "__odr_asan.", type information of
# function types) are not the library's.
fixed='^(tab_[a-z0-9_]+|pc_standard_latin_charset(_size)?|b?h?vtr_dflt_parms|lang_codes_ISO639|name_compare|writeproc_wrapper)$'
unprefixed=$(nm -C --defined-only "$ar" 2>/dev/null |
             awk '$2 ~ /^[TDRBWVGS]$/ {$1=""; $2=""; print}' |
             grep -vE '^ *(DW\.ref\.|__|typeinfo (name )?for )' |
             other_names '^(pdc_|pdf_|PDF_|fnt_|tt_|std$|__gnu_cxx$)' |
             awk -v re="$fixed" '{ s = $0; sub(/[(<].*/, "", s); n = split(s, w, / +/);
                                    split(w[n], q, /::/); if (q[1] !~ re) print $0 }')
if [ -n "$unprefixed" ]; then
  echo "check-exports: globals of libfolvex.a without a pdc_/pdf_/fnt_/tt_ prefix" >&2
  echo "(make them static or give them their part's prefix):" >&2
  echo "$unprefixed" | head -50 >&2
  status=1
fi

if [ "$status" -eq 0 ]; then
  n_public=$(echo "$public" | wc -l)
  n_exported=$(echo "$exported" | grep -c . || true)
  echo "check-exports: libfolvex.so exports $n_exported of the $n_public public names and nothing else;" \
       "libfolvex.a has no weak pdf_/PDF_ symbol and no unprefixed global"
fi
exit "$status"
