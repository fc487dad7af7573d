#!/usr/bin/env bash
# The committed example installation is exactly what examples/regenerate.sh makes with the
# built zeltoc: files, control files and their checksums.
#   examples_consistent.sh ZELTOC EXAMPLES_DIR
set -euo pipefail
zeltoc=$1
examples=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bash "$examples/regenerate.sh" --zeltoc "$zeltoc" --output "$tmp" > /dev/null
if ! diff -r "$examples/install" "$tmp"; then
  echo "examples/install differs from what examples/regenerate.sh makes; run it and commit" >&2
  exit 1
fi
# The tree is the one the README shows: a clean check, allowed absences included.
ZELReffilesPath="$examples/reffiles" "$zeltoc" check "$tmp/linux64" > /dev/null
