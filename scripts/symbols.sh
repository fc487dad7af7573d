#!/usr/bin/env bash
# The library's exported symbols against the committed list (Debian symbols-file form).
#   scripts/symbols.sh check LIB   fails, showing the difference, when they differ
#   scripts/symbols.sh update LIB  rewrites the list from LIB
set -euo pipefail
cd "$(dirname "$0")/.."
list=packaging/debian/libzeltoc1.symbols
mode=${1:?usage: symbols.sh check|update LIB}
lib=${2:?usage: symbols.sh check|update LIB}
version=$(sed -n 's/^#define ZELTOC_VERSION_STRING "\(.*\)"/\1/p' include/zeltoc/version.h)

actual() {
  # nm writes the default version as name@@NODE and the node itself bare; the list, as
  # dpkg-gensymbols does, name@NODE.
  nm -D --defined-only "$lib" | awk '{ print $3 }' |
    sed -E 's/@@/@/; s/^(ZELTOC_[0-9]+)$/\1@\1/' | LC_ALL=C sort
}
listed() {
  sed -n 's/^ \([^ ]*\) .*/\1/p' "$list" | LC_ALL=C sort
}

case $mode in
  update)
    {
      echo "libzeltoc.so.1 libzeltoc1 #MINVER#"
      actual | sed "s/\$/ $version/; s/^/ /"
    } > "$list"
    ;;
  check)
    if ! diff <(listed) <(actual) > /dev/null; then
      echo "exported symbols differ from $list (< listed only, > exported only):" >&2
      diff <(listed) <(actual) | grep '^[<>]' >&2
      echo "an intended change of the interface: scripts/symbols.sh update $lib" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: symbols.sh check|update LIB" >&2
    exit 2
    ;;
esac
