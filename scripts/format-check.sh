#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as .clang-format says; prints the
# files and the first differences. `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "format-check.sh: clang-format is needed" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run --Werror "${files[@]}" 2> /tmp/format-check.$$; then
  head -n 40 /tmp/format-check.$$ >&2
  rm -f /tmp/format-check.$$
  echo "format-check.sh: files above are not formatted (clang-format -i FILE)" >&2
  exit 1
fi
rm -f /tmp/format-check.$$
echo "format-check.sh: every tracked source is formatted"
