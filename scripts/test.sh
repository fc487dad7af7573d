#!/usr/bin/env bash
# The whole test suite, from a clean tree: a normal g++ build, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, a clang build for its warnings, the
# formatting check and the static analysis. Installs what a new machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
command -v pkg-config >/dev/null || need+=(pkgconf)
command -v dot >/dev/null || need+=(graphviz)
# The man page's lint, the JSON Schema validator, the Debian packages and their lint.
command -v mandoc >/dev/null || need+=(mandoc)
command -v groff >/dev/null || need+=(groff-base)
/usr/bin/python3 -c 'import jsonschema' 2>/dev/null || need+=(python3-jsonschema)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v lintian >/dev/null || need+=(lintian)
command -v dh >/dev/null || need+=(debhelper)
command -v dh_bash-completion >/dev/null || need+=(bash-completion)
# Formatting and static analysis.
command -v clang-format >/dev/null || need+=(clang-format)
command -v clang-tidy >/dev/null || need+=(clang-tidy)
command -v cppcheck >/dev/null || need+=(cppcheck)
command -v clang++ >/dev/null || need+=(clang)
command -v doxygen >/dev/null || need+=(doxygen)
# systemd-analyze rates the shipped units.
command -v systemd-analyze >/dev/null || need+=(systemd)
# libcrypto for the seals' SHA-256; NetBSD's mtree and bsdtar verify and read the seals.
[ -f /usr/include/openssl/evp.h ] || need+=(libssl-dev)
command -v mtree >/dev/null || need+=(mtree-netbsd)
command -v bsdtar >/dev/null || need+=(libarchive-tools)
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if [ ${#need[@]} -gt 0 ]; then
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
fi

# promtool validates the check's metrics file. It is taken from Debian's prometheus package
# unpacked into a scratch directory: installing the package would install and start a server.
promtool_dir=$PWD/build/promtool
if [ ! -x "$promtool_dir/usr/bin/promtool" ]; then
  rm -rf "$promtool_dir" "$promtool_dir.deb"
  mkdir -p "$promtool_dir.deb"
  # apt-get download needs the package lists; a new machine may not have them yet. Run by
  # root, it downloads as root (its sandbox user could not write the scratch directory).
  download=(apt-get download -qq -o APT::Sandbox::User="$(id -un)" prometheus)
  (cd "$promtool_dir.deb" && "${download[@]}" 2>/dev/null) ||
    { $sudo_cmd apt-get update -qq && (cd "$promtool_dir.deb" && "${download[@]}"); }
  dpkg-deb -x "$promtool_dir.deb"/prometheus_*.deb "$promtool_dir"
  rm -rf "$promtool_dir.deb"
fi
export PATH="$promtool_dir/usr/bin:$PATH"

# ZELTOC_JOBS: the parallel jobs of the builds and tests (default: the online processors).
jobs=${ZELTOC_JOBS:-$(nproc 2>/dev/null || echo 2)}
run_suite() {
  local dir=$1; shift
  rm -rf "$dir"
  # Tool and tests ON: a missing package fails the configuration instead of leaving them out.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-Werror" \
    -DZELTOC_TOOLS=ON -DZELTOC_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # A suite that finds no test fails rather than passing by running nothing.
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
}

echo "== g++ build"
run_suite build/gcc -DCMAKE_CXX_COMPILER=g++
echo "== Debian packages: built, checked by lintian, installed, used and purged"
status=0
bash tests/cli/deb_test.sh . "$jobs" || status=$?
# 77: not root on Debian, or a zeltoc package is installed already (the script says which).
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
echo "== g++ build with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan -DCMAKE_CXX_COMPILER=g++ -DZELTOC_SANITIZE=ON
echo "== the concurrency tests under ThreadSanitizer"
# One more build of just the program that calls the library from several threads at once:
# any report fails the suite.
rm -rf build/tsan
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-Werror -O1" \
  -DCMAKE_CXX_COMPILER=g++ -DZELTOC_TSAN=ON -DZELTOC_TOOLS=OFF -DZELTOC_TESTS=ON \
  -DZELTOC_BENCH=OFF -DZELTOC_DOCS=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target test_concurrency
ZELMsgCatalogPath= ZELTraceNames= TSAN_OPTIONS=halt_on_error=1:exitcode=66 \
  build/tsan/tests/test_concurrency
echo "== clang build"
run_suite build/clang -DCMAKE_CXX_COMPILER=clang++
echo "== formatting"
bash scripts/format-check.sh
echo "== static analysis"
bash scripts/lint.sh build/clang
echo "All tests passed."
