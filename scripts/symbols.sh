#!/usr/bin/env bash
# The library's exported symbols against the symbols file of its Debian package, compared by
# dpkg-gensymbols as the package build compares them.
#   scripts/symbols.sh check LIB   fails, showing the difference, when they differ
#   scripts/symbols.sh update LIB  rewrites the file from LIB
# C names stand as they are; C++ names as (c++) patterns of their demangled form, which read
# the same whatever mangling an architecture's types give. A symbol keeps the version it was
# added in; a new one gets the version of debian/changelog.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?usage: symbols.sh check|update LIB}
lib=${2:?usage: symbols.sh check|update LIB}
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
package=libzeltoc${soname##*.so.}
list=debian/$package.symbols
version=$(dpkg-parsechangelog -l debian/changelog -S Version)

case $mode in
  update)
    {
      echo "$soname $package #MINVER#"
      echo "* Build-Depends-Package: libzeltoc-dev"
      # nm writes the default version as name@@NODE and the node itself bare.
      nm -D --defined-only "$lib" | awk '{ print $3 }' |
        sed -E 's/@@/@/; s/^(ZELTOC_[0-9]+)$/\1@\1/' |
        while IFS= read -r symbol; do
          name=${symbol%@*} node=${symbol##*@}
          if [[ $name == _Z* ]]; then
            printf ' (c++)"%s@%s"\n' "$(c++filt "$name")" "$node"
          else
            printf ' %s\n' "$symbol"
          fi
        done | LC_ALL=C sort -u |
        # The version each symbol was listed with before, else this one.
        awk -v version="$version" -v old="$list" '
          BEGIN {
            while ((getline line < old) > 0) {
              if (line ~ /^ /) {
                n = split(line, f, " ")
                known[substr(line, 1, length(line) - length(f[n]) - 1)] = f[n]
              }
            }
          }
          { print $0, ($0 in known) ? known[$0] : version }'
    } > "$list.new"
    mv "$list.new" "$list"
    ;;
  check)
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    # -c4: any difference fails, a new symbol as much as a lost one. The version is later than
    # every listed one: a symbol added in the version being built counts as never released,
    # and its loss would go untold.
    if ! dpkg-gensymbols -c4 -p"$package" -v"$version+check" -e"$lib" -I"$list" \
      -O"$tmp/symbols" \
      > "$tmp/diff" 2>&1; then
      echo "exported symbols differ from $list (- listed only, + exported only):" >&2
      grep -E '^[-+][^-+]' "$tmp/diff" >&2 || cat "$tmp/diff" >&2
      echo "an intended change of the interface: scripts/symbols.sh update $lib" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: symbols.sh check|update LIB" >&2
    exit 2
    ;;
esac
