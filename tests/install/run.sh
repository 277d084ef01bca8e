#!/usr/bin/env bash
# Installs a built Folvex into a temporary prefix and builds the client of
# this folder three ways: with "pkg-config --cflags --libs folvex" against
# the shared library, with "pkg-config --static" against the static library,
# and as a CMake project through find_package(Folvex) (against either
# library).  Each client must run and write a PDF that qpdf accepts.
#
#   run.sh BUILD_DIR
# Environment: CC (default cc), CXX (default c++), FOLVEX_CLIENT_FLAGS (extra compile and link
# flags, the sanitizer flags of a sanitizer build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
cc=${CC:-cc}
read -r -a extra <<<"${FOLVEX_CLIENT_FLAGS:-}"
strict=(-std=c99 -pedantic -Wall -Wextra -Werror)

work=$(mktemp -d "${TMPDIR:-/tmp}/folvex-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" \
  || { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# what the prefix holds
[ -f "$prefix/include/folvex.h" ] || fail "folvex.h not installed"
headers=$(cd "$prefix/include" && ls)
[ "$headers" = "folvex.h" ] || fail "include/ holds more than folvex.h: $headers"
pc=$(find "$prefix" -name folvex.pc | head -1)
[ -n "$pc" ] || fail "folvex.pc not installed"
libdir=$(dirname "$(dirname "$pc")")
for f in libfolvex.a libfolvex.so libfolvex.so.7; do
  [ -e "$libdir/$f" ] || fail "$f not installed in $libdir"
done
soname=$(readelf -d "$libdir/libfolvex.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libfolvex.so.7" ] || fail "soname is '$soname'"
[ -f "$libdir/cmake/Folvex/FolvexConfig.cmake" ] || fail "CMake package not installed"

PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
version=$(pkg-config --modversion folvex)
[ -n "$version" ] || fail "pkg-config does not know folvex"

needs_folvex() { readelf -d "$1" | grep -q 'NEEDED.*\[libfolvex\.so\.7\]'; }

check_run() {   # name exe
  local name=$1 exe=$2 out
  out=$(LD_LIBRARY_PATH="$libdir" "$exe" "$work/$name.pdf") \
    || fail "$name client failed: $out"
  [ "$out" = "Folvex 7.0 $version" ] || fail "$name client says '$out'"
  qpdf --check "$work/$name.pdf" >"$work/$name.qpdf" 2>&1 \
    || { cat "$work/$name.qpdf" >&2; fail "$name client wrote a broken PDF"; }
  echo "install test: $name client ok"
}

# 1. pkg-config, shared library
read -r -a flags <<<"$(pkg-config --cflags --libs folvex)"
"$cc" "${strict[@]}" "${extra[@]}" "$here/client.c" -o "$work/shared" "${flags[@]}" \
  || fail "shared client does not build"
needs_folvex "$work/shared" || fail "shared client does not load libfolvex.so.7"
check_run shared "$work/shared"

# 2. pkg-config --static, static library (named as an archive: the linker
#    would otherwise take the shared library that sits beside it)
static_libs=$(pkg-config --static --libs folvex)
read -r -a flags <<<"$(pkg-config --cflags folvex) ${static_libs/-lfolvex/-l:libfolvex.a}"
"$cc" "${strict[@]}" "${extra[@]}" "$here/client.c" -o "$work/static" "${flags[@]}" \
  || fail "static client does not build"
needs_folvex "$work/static" && fail "static client loads libfolvex.so.7"
check_run static "$work/static"

# 3. CMake package: Folvex::folvex, and Folvex::folvex_static as well
cmake_client() {   # name static
  local name=$1 static=$2 dir="$work/cmake-$1"
  cmake -S "$here" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" -DCLIENT_STATIC="$static" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="${CXX:-c++}" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="${extra[*]} ${strict[*]}" \
        -DCMAKE_EXE_LINKER_FLAGS="${extra[*]}" >"$work/$name.log" 2>&1 \
    || { cat "$work/$name.log" >&2; fail "find_package(Folvex) failed"; }
  cmake --build "$dir" >>"$work/$name.log" 2>&1 \
    || { cat "$work/$name.log" >&2; fail "$name client does not build"; }
}
cmake_client cmake OFF
needs_folvex "$work/cmake-cmake/client" || fail "CMake client does not load libfolvex.so.7"
check_run cmake "$work/cmake-cmake/client"
cmake_client cmake-static ON
needs_folvex "$work/cmake-cmake-static/client" && fail "static CMake client loads libfolvex.so.7"
check_run cmake-static "$work/cmake-cmake-static/client"
