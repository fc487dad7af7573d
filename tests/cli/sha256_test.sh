#!/usr/bin/env bash
# zeltoc checksum --sha256 prints what sha256sum prints, byte for byte: the digests and the
# escaped names (a line feed, a carriage return; the library takes a backslash for a
# separator, as everywhere), an empty file, a file larger
# than a read buffer. Usage: sha256_test.sh ZELTOC
set -u
zeltoc=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
: >empty
printf 'abc' >abc
head -c 3000000 /dev/urandom >large
printf y >"$(printf 'line\nfeed')"
printf z >"$(printf 'carriage\rreturn')"
printf w >'plain name'
files=(empty abc large "$(printf 'line\nfeed')" "$(printf 'carriage\rreturn')"
  'plain name')
sha256sum -- "${files[@]}" >expected
"$zeltoc" checksum --sha256 "${files[@]}" >got
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit $status"; exit 1; }
cmp expected got || { echo "FAIL: output differs from sha256sum"; diff expected got; exit 1; }
# A file that is not there: told on standard error, exit 2, the others still printed.
"$zeltoc" checksum --sha256 abc missing >got 2>err
status=$?
[ "$status" -eq 2 ] || { echo "FAIL: missing file: exit $status"; exit 1; }
sha256sum abc | cmp - got || { echo "FAIL: the file there is not printed"; exit 1; }
[ -s err ] || { echo "FAIL: nothing said of the missing file"; exit 1; }
echo "sha256 agrees with sha256sum"
