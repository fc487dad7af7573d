#!/usr/bin/env bash
# Builds the API reference with the configured DOXYFILE and fails on any warning, shown with
# its file and line. Exit 77 when doxygen is not installed.
set -uo pipefail
doxyfile=${1:?usage: apidocs.sh DOXYFILE}
command -v doxygen >/dev/null || { echo "doxygen is not installed" >&2; exit 77; }
out=$(sed -n 's/^OUTPUT_DIRECTORY *= *//p' "$doxyfile")
rm -rf "$out"
log=$(doxygen "$doxyfile" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$log" ]; then
  printf '%s\n' "$log" >&2
  echo "the API reference has warnings (doxygen exit status $status)" >&2
  exit 1
fi
[ -f "$out/html/index.html" ] || { echo "no $out/html/index.html" >&2; exit 1; }
