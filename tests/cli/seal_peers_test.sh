#!/usr/bin/env bash
# A seal that peers verify alike: NetBSD's mtree finds no difference on a fresh seal, and
# after planted damage that the byte sums cannot see, zeltoc check --seal names exactly the
# damaged paths, and mtree the same ones. bsdtar reads the seal as an mtree archive.
# Usage: seal_peers_test.sh ZELTOC EXAMPLES_DIR
set -u
zeltoc=$(realpath "$1")
examples=$(realpath "$2")
if ! command -v mtree >/dev/null; then
  echo "skipped: mtree (Debian mtree-netbsd) is not installed"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cp -a "$examples/install" "$tmp/"
top=$tmp/install
inst=$top/linux64
bin=$inst/code/bin
# A listed link, an empty file (its checksum 0 is never verified) and a name that mtree escapes.
printf '.\\linux64\\code\\bin\\libMathLink.so\n.\\linux64\\code\\bin\\empty.dat\n' \
  >>"$inst/control/MATH"
printf '.\\linux64\\code\\bin\\my#file.dat\n' >>"$inst/control/MATH"
ln -s libMATH.so "$bin/libMathLink.so"
: >"$bin/empty.dat"
echo data >"$bin/my#file.dat"
export ZELReffilesPath=$examples/reffiles
seal=$inst/control/SEAL.mtree

"$zeltoc" seal -i "$inst" >"$tmp/seal.out" || fail "zeltoc seal: exit $?"
grep -q '^\./linux64/code/bin/my\\043file\.dat type=file ' "$seal" || fail "# not escaped"
grep -q '^\./linux64/code/bin/libMathLink\.so type=link link=libMATH\.so$' "$seal" ||
  fail "link not sealed by its target"
mtree -e -p "$top" -f "$seal" >"$tmp/mtree.fresh" 2>&1 || {
  cat "$tmp/mtree.fresh"
  fail "mtree finds differences on a fresh seal"
}
"$zeltoc" check --seal "$inst" >"$tmp/check.fresh" || fail "check --seal of a fresh seal: exit $?"
grep -qx 'Seal .*/control/SEAL.mtree: 0 differences' "$tmp/check.fresh" || fail "no seal verdict"
# Without --seal, a check says that the seal it holds was not verified.
"$zeltoc" check "$inst" >/dev/null 2>"$tmp/check.err" || fail "check of a fresh seal: exit $?"
[ "$(cat "$tmp/check.err")" = "zeltoc: notice: $inst/control/SEAL.mtree: the seal was not verified (check --seal verifies it)" ] ||
  fail "notice of an unverified seal: $(cat "$tmp/check.err")"
if command -v bsdtar >/dev/null; then
  bsdtar -tf "$seal" >"$tmp/bsdtar.list" || fail "bsdtar cannot read the seal"
  grep -qx './linux64/code/bin/my#file.dat' "$tmp/bsdtar.list" || fail "bsdtar: path not read"
  grep -qx './linux64/control/PRESENT' "$tmp/bsdtar.list" || fail "bsdtar: inventory not read"
else
  echo "bsdtar (Debian libarchive-tools) not installed: its reading not tried"
fi

# The damage: two bytes swapped (the same byte sum), a mode, a link's target, an empty file
# filled; as root, an owner too.
damaged=(code/bin/empty.dat code/bin/libGEOM.so code/bin/libMATH.so code/bin/libMathLink.so)
python3 - "$bin/libGEOM.so" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
i = next(i for i in range(len(data) - 1) if data[i] != data[i + 1])
data[i], data[i + 1] = data[i + 1], data[i]
open(sys.argv[1], 'wb').write(data)
PY
chmod 0600 "$bin/libMATH.so"
ln -sfn libGEOM.so "$bin/libMathLink.so"
echo filled >"$bin/empty.dat"
if [ "$(id -u)" -eq 0 ]; then
  chown 4242 "$bin/libSYSTEM.so"
  damaged+=(code/bin/libSYSTEM.so)
fi
expected=$(printf '%s\n' "${damaged[@]}" | sed "s|^|$inst/|" | sort)

# The byte-sum check alone sees none of it.
"$zeltoc" check "$inst" >/dev/null 2>&1 || fail "the byte-sum check sees the damage: exit $?"
"$zeltoc" check --seal "$inst" >"$tmp/check.damaged"
[ $? -eq 1 ] || fail "check --seal of damage: exit not 1"
grep -qx '  SealMode: linux64/code/bin/libMATH.so (sealed 0644, found 0600)' "$tmp/check.damaged" ||
  fail "mode difference not told: $(cat "$tmp/check.damaged")"
grep -qx '  SealLink: linux64/code/bin/libMathLink.so (sealed libMATH.so, found libGEOM.so)' \
  "$tmp/check.damaged" || fail "link difference not told"
"$zeltoc" check --seal --changed "$inst" >"$tmp/changed"
status=$?
[ "$status" -eq 1 ] || fail "check --seal --changed of damage: exit $status"
# Each path once (the filled file differs in size and digest), as the check names its own.
found=$(sort "$tmp/changed")
[ "$found" = "$expected" ] || fail "check --seal names $found, expected $expected"
(cd "$inst" && "$zeltoc" check --seal -i . --changed) >"$tmp/changed.here"
expected_here=$(printf './%s\n' "${damaged[@]}" | sort)
[ "$(sort "$tmp/changed.here")" = "$expected_here" ] ||
  fail "check --seal -i . names $(cat "$tmp/changed.here"), expected $expected_here"

mtree -e -p "$top" -f "$seal" >"$tmp/mtree.damaged" 2>&1 && fail "mtree finds no damage"
# mtree names a file on a line of its own, its differences indented below it.
peer=$(grep -v '^[[:space:]]' "$tmp/mtree.damaged" | sed -e 's/:.*$//' -e 's|^\./||' \
  -e "s|^|$top/|" | sort -u)
[ "$peer" = "$expected" ] || {
  cat "$tmp/mtree.damaged"
  fail "mtree names $peer, expected $expected"
}

# A seal cut in the middle of a line, or one line short, is an error, never a pass.
head -c 200 "$seal" >"$tmp/cut.mtree"
"$zeltoc" check --seal-file "$tmp/cut.mtree" "$inst" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a seal cut mid-line is not an error"
sed '$d' "$seal" >"$tmp/short.mtree"
"$zeltoc" check --seal-file "$tmp/short.mtree" "$inst" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a seal one line short is not an error"
# A change made through the tool says that the seal is stale, and the seal sees it.
"$zeltoc" add-checksums "$inst/control/MATH" >/dev/null 2>"$tmp/add.err" || fail "add-checksums"
[ "$(cat "$tmp/add.err")" = "zeltoc: notice: $inst/control/SEAL.mtree is stale now; renew it: zeltoc seal -i $inst" ] ||
  fail "stale seal not told: $(cat "$tmp/add.err")"
"$zeltoc" check --seal --changed "$inst" | grep -qx "$inst/control/MATH" ||
  fail "the rewritten control file is not named"
# A control file cut in the middle of a line and an inventory line deleted: what they no
# longer list is told, and so are the changed files themselves (as mtree tells them).
"$zeltoc" seal -i "$inst" >/dev/null || fail "second seal: exit $?"
head -c "$(($(grep -b -o 'libGEOMCurves' "$inst/control/GEOM" | cut -d: -f1) + 10))" \
  "$inst/control/GEOM" >"$tmp/GEOM" && cat "$tmp/GEOM" >"$inst/control/GEOM"
grep -v '^code:PRD:Drafting.prd:' "$inst/control/PRESENT" >"$tmp/PRESENT" &&
  cat "$tmp/PRESENT" >"$inst/control/PRESENT"
"$zeltoc" check --seal --changed "$inst" >"$tmp/changed2" 2>/dev/null
[ $? -eq 1 ] || fail "check --seal of a cut control file: exit not 1"
for path in control/PRESENT control/GEOM code/bin/libGEOMCurves.so \
  resources/msgcatalog/German/GEOM.CATNls control/Drafting.prd code/bin/libDrafting.so; do
  grep -qx "$inst/$path" "$tmp/changed2" || fail "check --seal does not name $path"
done
grep -qx "$inst/code/bin/libGEOM.so" "$tmp/changed2" && fail "an intact file is named"
"$zeltoc" check --seal "$inst" 2>/dev/null | grep -qx '  SealNotListed: linux64/control/Drafting.prd' ||
  fail "the control file of the deleted line is not told as no longer listed"
mtree -e -p "$top" -f "$seal" >"$tmp/mtree.cut" 2>&1
peer=$(grep -v '^[[:space:]]' "$tmp/mtree.cut" | sed -e 's/:.*$//' -e 's|^\./||' | sort -u)
[ "$peer" = "$(printf 'linux64/control/GEOM\nlinux64/control/PRESENT')" ] || {
  cat "$tmp/mtree.cut"
  fail "mtree names $peer"
}
echo "seal peers agree"
