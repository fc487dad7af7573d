#!/usr/bin/env bash
# The main job, from a fresh clone: installs what a new Debian machine lacks, builds the
# library and the zeltoc tool, and runs zeltoc on the examples: the levels of the example
# installation, the plan of a product from the example medium onto it, and its integrity
# check.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake > /dev/null || need+=(cmake)
command -v ninja > /dev/null || need+=(ninja-build)
command -v c++ > /dev/null || need+=(g++)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/openssl/evp.h ] || need+=(libssl-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
fi

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOC_TESTS=OFF \
  -DZELTOC_BENCH=OFF > /dev/null
cmake --build "$build" --target zeltoc-cli > /dev/null
zeltoc="$build/tools/zeltoc/zeltoc"

run() {
  echo "\$ zeltoc $*"
  "$zeltoc" "$@"
  echo
}
run levels examples/install/linux64
run plan --media examples/media/TOC --install examples/install/linux64 --why Assembly.prd
echo "\$ export ZELReffilesPath=examples/reffiles"
export ZELReffilesPath=examples/reffiles
run check examples/install/linux64
