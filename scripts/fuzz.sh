#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang in build-fuzz and runs each one for
# SECONDS seconds (default 60), starting from its seed corpus. New inputs are kept in
# build-fuzz/corpus/<harness>; a crash, leak, sanitizer report or broken property stops that
# harness and leaves its input in build-fuzz/artifacts/<harness>/. Exits non-zero when any
# harness found something. FUZZ_FLAGS adds libFuzzer flags: FUZZ_FLAGS="-fork=1
# -ignore_crashes=1" goes on past what it finds and keeps every input that failed. The
# harnesses run one after the other (with -fork=N, N workers beside the driver); the build
# runs FUZZ_BUILD_JOBS jobs (6 by default).
#   scripts/fuzz.sh [SECONDS] [HARNESS...]     e.g. scripts/fuzz.sh 30 toc_line
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(toc_line inst_load media_load add_checksum msg_catalog plan check
  update_from_toc present_roundtrip)

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed (libFuzzer)" >&2; exit 2; }
build=build-fuzz  # beside build/: that tree has a fuzz/ directory of its own (the replay tests)
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1" -DZELTOC_FUZZ=ON \
  -DZELTOC_TESTS=OFF -DZELTOC_TOOLS=OFF -DZELTOC_BENCH=OFF >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-6}" --target "${targets[@]}"

dict_of() {
  case $1 in
    toc_line | inst_load | media_load | present_roundtrip) echo fuzz/dict/toc.dict ;;
    plan | update_from_toc) echo fuzz/dict/plan.dict ;;
    check) echo fuzz/dict/check.dict ;;
    add_checksum) echo fuzz/dict/control.dict ;;
    msg_catalog) echo fuzz/dict/catalog.dict ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for h in "${harnesses[@]}"; do
  corpus=$build/corpus/$h
  artifacts=$build/artifacts/$h/
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$h for ${seconds}s"
  dict=$(dict_of "$h")
  # The control-file writer reports every file it cannot read on standard error, and the
  # documentation loaders their message boxes: those harnesses run with the target's
  # standard error closed (libFuzzer keeps its own).
  quiet=()
  case $h in add_checksum | update_from_toc) quiet=(-close_fd_mask=2) ;; esac
  if "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts" \
      ${dict:+-dict="$dict"} "${quiet[@]}" ${FUZZ_FLAGS:-} "$corpus" "fuzz/corpus/$h" \
      >"$build/$h.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$build/$h.log" || true
  else
    failed+=("$h")
    tail -n 40 "$build/$h.log"
    echo "fuzz_$h found a problem; input in $artifacts (log: $build/$h.log)"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Harnesses that found a problem: ${failed[*]}"
  exit 1
fi
echo "No harness found a problem."
