#!/usr/bin/env bash
# Static analysis: clang-tidy (checks of .clang-tidy) over src/ and tools/, and cppcheck over
# src/. Each prints its findings; exits 1 when either found anything, 2 when a tool is missing.
#   scripts/lint.sh [BUILD_DIR]
# BUILD_DIR is a configured build directory whose compile_commands.json clang-tidy reads;
# without one, build/lint is configured (not built) with clang++.
set -uo pipefail
cd "$(dirname "$0")/.."

for tool in clang-tidy cppcheck; do
  command -v "$tool" >/dev/null || { echo "lint.sh: $tool is needed" >&2; exit 2; }
done

build=${1:-build/lint}
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DZELTOC_TESTS=OFF -DZELTOC_BENCH=OFF >/dev/null || { echo "lint.sh: cannot configure $build" >&2; exit 2; }
fi
jobs=$(nproc 2>/dev/null || echo 2)
status=0

echo "== clang-tidy"
tidy_out=$(mktemp)
trap 'rm -f "$tidy_out"' EXIT
# One file a process, in parallel; a header's findings come once from every file that
# includes it, so they are printed once.
git ls-files -z -- 'src/*.cpp' 'tools/*.cpp' |
  xargs -0 -P "$jobs" -n 1 clang-tidy -p "$build" --quiet >"$tidy_out" 2>/dev/null
tidy_findings=$(grep -E '^[^ ].*: (warning|error): ' "$tidy_out" | sed "s|^$PWD/||" | sort -u)
if [ -n "$tidy_findings" ]; then
  echo "$tidy_findings"
  echo "clang-tidy: $(echo "$tidy_findings" | wc -l) finding(s)"
  status=1
else
  echo "clang-tidy: no finding"
fi

echo "== cppcheck"
# Left out: parameters that the interface passes by value (ZELUnicodeString in the
# integrity check's members and VORReadFile's constructor), and cppcheck's own parse
# failure on a function-try-block of a const member (queries.cpp: clang-tidy reads it).
if cppcheck --enable=warning,performance,portability --inline-suppr --error-exitcode=1 \
    --std=c++20 --language=c++ -j "$jobs" --quiet -I include -I src \
    --suppress=passedByValue:src/integrity/element_checks.cpp \
    --suppress=passedByValue:src/toc/read_file.cpp \
    --suppress=syntaxError:src/toc/queries.cpp \
    --template='{file}:{line}:{column}: {severity}: {message} [{id}]' src/; then
  echo "cppcheck: no finding"
else
  status=1
fi

exit $status
