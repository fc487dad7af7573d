#!/usr/bin/env bash
# Builds the Debian packages of a configured build (cpack -G DEB), checks them with lintian
# (no error), their dependencies and contents, extracts them into a scratch root and runs the
# tool from there against the examples.
#   deb_test.sh BUILD_DIR EXAMPLES_DIR
# Exits 77 (skipped) when dpkg-deb is not on the machine.
set -euo pipefail
build=$1 examples=$2

command -v dpkg-deb > /dev/null || { echo "dpkg-deb is not installed: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "deb test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp/out" > "$tmp/cpack.log" 2>&1) \
  || { cat "$tmp/cpack.log"; fail "cpack failed"; }
lib=$(ls "$tmp"/out/libzeltoc1_*.deb) dev=$(ls "$tmp"/out/libzeltoc-dev_*.deb)
tool=$(ls "$tmp"/out/zeltoc_*.deb)

if command -v lintian > /dev/null; then
  lintian --allow-root "$lib" "$dev" "$tool" > "$tmp/lintian.log" 2>&1 || true
  if grep -q '^E: ' "$tmp/lintian.log"; then
    cat "$tmp/lintian.log"
    fail "lintian reports errors"
  fi
fi

version=$(dpkg-deb -f "$lib" Version)
dpkg-deb -f "$dev" Depends | grep -qx "libzeltoc1 (= $version)" \
  || fail "libzeltoc-dev does not depend on libzeltoc1 (= $version)"
dpkg-deb -f "$tool" Depends | grep -q "libzeltoc1 (>= $version)" \
  || fail "zeltoc does not depend on libzeltoc1"
# Listed whole first: grep -q would stop reading, and pipefail would take tar's SIGPIPE.
control=$(dpkg-deb --ctrl-tarfile "$lib" | tar -t)
grep -qx './symbols' <<< "$control" || fail "libzeltoc1 has no symbols file"

for deb in "$lib" "$dev" "$tool"; do
  dpkg-deb -x "$deb" "$tmp/root"
done
root=$tmp/root/usr
contains() { [ -e "$root/$1" ] || fail "$(basename "$2") lacks /usr/$1"; }
contains include/zeltoc/zeltoc.h "$dev"
find "$root" -name zeltoc.pc | grep -q . || fail "libzeltoc-dev lacks zeltoc.pc"
contains share/man/man1/zeltoc.1.gz "$tool"
contains share/man/man5/zeltoc-json.5.gz "$tool"
contains share/zeltoc/schema/plan.schema.json "$tool"
contains share/bash-completion/completions/zeltoc "$tool"
contains share/doc/libzeltoc1/copyright "$lib"

output=$("$root/bin/zeltoc" levels "$examples/install/linux64") || fail "the packaged zeltoc failed"
[ "$output" = "$("$build/tools/zeltoc/zeltoc" levels "$examples/install/linux64")" ] \
  || fail "the packaged zeltoc answers otherwise: $output"
"$root/bin/zeltoc" --version | grep -qx "libzeltoc $version" \
  || fail "the packaged zeltoc does not run with the packaged library"
echo "deb test: ok"
