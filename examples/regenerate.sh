#!/usr/bin/env bash
# Rebuilds the example installation examples/install/linux64 the way an installer leaves
# one: the GA units taken from the example medium, then Service Pack 1 and its hot fix 3
# on top, each unit with its files, its control file and the checksums that
# `zeltoc add-checksums` adds. Run it after changing the description below, and commit
# the result: the tests check that the committed tree is what this script makes.
#
#   examples/regenerate.sh [--zeltoc PATH] [--output DIR]
#
#   --zeltoc PATH  the built tool (default: the tool of the README's build directory,
#                  build/tools/zeltoc/zeltoc of this tree, else zeltoc on PATH)
#   --output DIR   where the tree that holds linux64/ goes (default: examples/install)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zeltoc=""
out="$here/install"
while [ $# -gt 0 ]; do
  case "$1" in
    --zeltoc) zeltoc=$2; shift 2 ;;
    --output) out=$2; shift 2 ;;
    *) echo "usage: $0 [--zeltoc PATH] [--output DIR]" >&2; exit 2 ;;
  esac
done
if [ -z "$zeltoc" ]; then
  if [ -x "$here/../build/tools/zeltoc/zeltoc" ]; then
    zeltoc="$here/../build/tools/zeltoc/zeltoc"
  else
    zeltoc=$(command -v zeltoc) ||
      { echo "$0: no zeltoc in build/tools/zeltoc nor on PATH; build it or give --zeltoc" >&2; exit 2; }
  fi
fi

# The installation directory; control files name their paths from the tree above it, so
# that their own lines read .\linux64\control\UNIT.
os=linux64
inst="$out/$os"
rm -rf "$inst"
mkdir -p "$inst/control"

# write_files STAGE FILE...: the files as a build of that stage delivers them.
write_files() {
  local stage=$1; shift
  local rel
  for rel in "$@"; do
    mkdir -p "$(dirname "$inst/$rel")"
    printf '%s\n%s\n' "$(basename "$rel")" "$stage" > "$inst/$rel"
  done
}

# control_line FILE: a control-file line for a file of the installation directory.
control_line() {
  local rel=${1//\//\\}
  printf '.\\%s\\%s\n' "$os" "$rel"
}

# install_unit UNIT STAGE FILE...: writes the files, then the control file of UNIT (its own
# line first) and lets zeltoc add the checksums.
install_unit() {
  local unit=$1 stage=$2; shift 2
  write_files "$stage" "$@"
  local control="$inst/control/$unit"
  {
    control_line "control/$unit"
    local rel
    for rel in "$@"; do
      control_line "$rel"
    done
  } > "$control"
  "$zeltoc" add-checksums "$control" > /dev/null
}

# list_absent UNIT FILE...: lines for files the unit lists but that are not on disk (a
# language that was not installed, a file deleted later); they carry no checksum.
list_absent() {
  local unit=$1; shift
  local rel
  for rel in "$@"; do
    control_line "$rel" >> "$inst/control/$unit"
  done
}

ga="GA5 build 20240115"
sp1="Service Pack 1 build 20240301"
hf3="Hot fix 3 build 20240415"

# GA level 5.
install_unit SYSTEM "$ga" code/bin/libSYSTEM.so code/bin/libSYSTEMio.so
install_unit MATH "$ga" code/bin/libMATH.so
install_unit GEOM "$ga" code/bin/libGEOM.so code/bin/libGEOMCurves.so \
  resources/msgcatalog/German/GEOM.CATNls
install_unit VISU "$ga" code/bin/libVISU.so resources/graphic/VISU.shaders
install_unit PartDesign.prd "$ga" code/bin/libPartDesign.so \
  resources/msgcatalog/German/PartDesign.CATNls resources/help/PartDesign.QMidx
install_unit Drafting.prd "$ga" code/bin/libDrafting.so resources/Drafting/Settings.xml
install_unit PartDraftLink.prd "$ga" code/bin/libPartDraftLink.so
install_unit DocCommon "$ga" doc/DocCommon/index.html doc/DocCommon/style.css
install_unit PartDesignDoc.prd "$ga" doc/PartDesign/index.html
# Only German was installed; the French catalogs stay listed.
list_absent GEOM resources/msgcatalog/French/GEOM.CATNls
list_absent PartDesign.prd resources/msgcatalog/French/PartDesign.CATNls
# Removed since, and named "d*libDraftLegacy.so" in the example skip list.
list_absent Drafting.prd code/bin/libDraftLegacy.so

# Service Pack 1: new builds of two frameworks, listed by their framework service packs.
install_unit GEOM.1 "$sp1" code/bin/libGEOM.so
install_unit VISU.1 "$sp1" code/bin/libVISU.so resources/graphic/VISU.shaders
install_unit SUITE.1 "$sp1" doc/ReleaseNotes/SP1.txt
install_unit SUITE.1.3 "$hf3" code/bin/libSUITEhf3.so

# A settings file that users edit: named in the skip list, so its checksum is not verified.
printf '<units>mm</units>\n' >> "$inst/resources/Drafting/Settings.xml"

printf 'German\n' > "$inst/NLS.txt"
printf 'PartDesign.prd\nDrafting.prd\nPartDraftLink.prd\n' > "$inst/control/PCFG.list"

cat > "$inst/control/PRESENT" <<'EOF'
code:FWK:SYSTEM::::2097152:20240115093000:linux64:GA5:0:System services framework:
code:FWK:MATH::SYSTEM ::1048576:20240115093000:linux64:GA5:0:Mathematics framework:
code:FWK:GEOM::SYSTEM MATH ::4194304:20240115093000:linux64:GA5:0:Geometry framework:
code:FWK:VISU::SYSTEM ::3145728:20240115093000:linux64:GA5:0:Visualization framework:
code:PRD:PartDesign.prd::SYSTEM MATH GEOM VISU :Drafting.prd/PartDraftLink.prd :8388608:20240115093000:linux64:GA5:0:Part Design:
code:PRD:Drafting.prd::SYSTEM GEOM VISU ::6291456:20240115093000:linux64:GA5:0:Drafting:
code:PRD:PartDraftLink.prd::PartDesign.prd Drafting.prd ::524288:20240115093000:linux64:GA5:0:Part Design to Drafting link:
code:SPK:SUITE.1:::GEOM/GEOM.1 VISU/VISU.1 :131072:20240301120000:linux64:GA5:1:Service Pack 1:
code:FSP:GEOM.1::GEOM ::1048576:20240301120000:linux64:GA5:1:Geometry framework, service pack 1:
code:FSP:VISU.1::VISU ::786432:20240301120000:linux64:GA5:1:Visualization framework, service pack 1:
code:HFX:SUITE.1.3::SUITE.1 ::262144:20240415080000:linux64:GA5:1:Hot fix 3 of Service Pack 1:
documentation:FWK:DocCommon::::1572864:20240115093000:linux64:GA5:0:Documentation common resources:
documentation:PDO:PartDesignDoc.prd::DocCommon ::3145728:20240115093000:linux64:GA5:0:Part Design documentation:
EOF

echo "Example installation written to $inst"
