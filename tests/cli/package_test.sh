#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds an outside program against it,
# with find_package(zeltoc) (WAY cmake) or with pkg-config (WAY pkg-config), then runs it.
# Also checks the versioned soname, the man page and the installed tool.
#   package_test.sh WAY BUILD_DIR CONSUMER_DIR CXX GENERATOR EXTRA_FLAGS EXAMPLES_DIR
# Exits 77 (skipped) when WAY is pkg-config and pkg-config is not installed.
set -euo pipefail
way=$1 build=$2 consumer=$3 cxx=$4 generator=$5 flags=${6:-} examples=$7

if [ "$way" = pkg-config ] && ! command -v pkg-config > /dev/null; then
  echo "pkg-config is not installed: skipped"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" > "$tmp/install.log"

fail() { echo "package test: $*" >&2; exit 1; }

lib=$(find "$prefix" -name 'libzeltoc.so.*.*.*' | head -n 1)
[ -n "$lib" ] || fail "no versioned libzeltoc.so.X.Y.Z installed"
libdir=$(dirname "$lib")
[ -L "$libdir/libzeltoc.so" ] || fail "libzeltoc.so is not a link to the versioned library"
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libzeltoc.so.2 ] || fail "soname is '$soname', not libzeltoc.so.2"
[ -f "$prefix/include/zeltoc/zeltoc.h" ] || fail "headers not installed"
grep -q '^\.SH EXIT STATUS' <(gzip -dc "$prefix/share/man/man1/zeltoc.1.gz") \
  || fail "man page without EXIT STATUS"
"$prefix/bin/zeltoc" --version | grep -q '^zeltoc ' || fail "the installed zeltoc does not run"

case "$way" in
  cmake)
    cmake -S "$consumer" -B "$tmp/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$tmp/configure.log" \
      || { cat "$tmp/configure.log"; fail "configuring with find_package(zeltoc) failed"; }
    cmake --build "$tmp/build" > "$tmp/build.log" || { cat "$tmp/build.log"; fail "build failed"; }
    program="$tmp/build/consumer"
    program_c="$tmp/build/consumer_c"
    ;;
  pkg-config)
    export PKG_CONFIG_PATH="$libdir/pkgconfig"
    pc_libdir=$(pkg-config --variable=libdir zeltoc)
    # Absolute paths, those of the prefix the tree was installed into.
    pc_flags=$(pkg-config --cflags --libs zeltoc | xargs)
    [ "$pc_flags" = "-I$prefix/include -L$libdir -lzeltoc" ] \
      || fail "pkg-config --cflags --libs zeltoc gives '$pc_flags'"
    # The headers ask for C++17 only.
    # shellcheck disable=SC2046,SC2086
    "$cxx" -std=c++17 $flags "$consumer/consumer.cpp" $(pkg-config --cflags --libs zeltoc) \
      -Wl,-rpath,"$pc_libdir" -o "$tmp/consumer" || fail "build with pkg-config failed"
    program="$tmp/consumer"
    cc=$(command -v cc || command -v gcc)
    # shellcheck disable=SC2046,SC2086
    "$cc" -std=c99 -pedantic-errors $flags "$consumer/consumer_c.c" \
      $(pkg-config --cflags --libs zeltoc) -Wl,-rpath,"$pc_libdir" -o "$tmp/consumer_c" \
      || fail "C build with pkg-config failed"
    program_c="$tmp/consumer_c"
    ;;
  *) fail "unknown way $way" ;;
esac

# shellcheck source=package_consumer/run_consumers.sh
source "$consumer/run_consumers.sh"
run_consumers "$program" "$program_c" "$tmp" "$examples"
echo "package test ($way): ok"
