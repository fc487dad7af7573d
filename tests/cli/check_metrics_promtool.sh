#!/usr/bin/env bash
# zeltoc check --metrics on installations of each result, each file checked by promtool, the
# Prometheus tool that parses and lints the exposition format as the collector reads it.
set -uo pipefail
zeltoc=$1 examples=$2 fixtures=$3
command -v promtool >/dev/null || { echo "promtool not found (Debian: prometheus)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# ('\' would be read as '/', as everywhere in a path given to the tool.)
odd="$work/dir with \"quotes\" and a
line feed"
mkdir -p "$work/out" "$odd"
failed=0

# check_case NAME STATUS RESULT SKIP-LIST-DIR ARGUMENT...: RESULT is the series that must be 1.
check_case() {
  local name=$1 status=$2 result=$3 refs=$4
  shift 4
  local out="$work/out/$name.prom"
  ZELReffilesPath=$refs "$zeltoc" check --metrics "$out" "$@" >/dev/null 2>&1
  local got=$?
  if [ "$got" != "$status" ]; then
    echo "$name: exit status $got, expected $status"; failed=1; return
  fi
  if ! promtool check metrics < "$out"; then
    echo "$name: promtool refused:"; cat "$out"; failed=1; return
  fi
  if ! grep -q "^zeltoc_check_result{.*,result=\"$result\"} 1\$" "$out"; then
    echo "$name: no result $result:"; cat "$out"; failed=1
  fi
  # The temporary file beside it has been renamed: only metrics files are left.
  if ls "$work/out" | grep -v '\.prom$'; then
    echo "$name: a temporary file is left"; failed=1
  fi
}

check_case example 0 ok "$examples/reffiles" "$examples/install/linux64" --jobs 4
check_case example_one_thread 0 ok "$examples/reffiles" "$examples/install/linux64/" --jobs 1 \
  --level 1
check_case damaged 1 problems "" "$fixtures/damaged/linux64" --jobs 3
check_case coreq 1 corequisite-problems "" "$fixtures/coreq/linux64"
check_case odd_name 2 not-run "" "$odd"
grep -q 'install_dir=".*/dir with \\"quotes\\" and a\\nline feed"' "$work/out/odd_name.prom" ||
  { echo "odd_name: the label is not escaped:"; cat "$work/out/odd_name.prom"; failed=1; }
exit $failed
