#!/usr/bin/env bash
# Figures of speed as ratios to plain baselines, measured side by side in the same run.
#   bash scripts/bench.sh [--quick] [--runs N] [--keep]
# Builds in Release in build-bench/ (or $ZELTOC_BENCH_BUILD), makes its inputs in a scratch
# directory (removed at the end unless --keep), and prints one row a figure: the project's
# time, the baseline's, and the median of the ratios of at least 5 paired runs (each pair run
# back to back, their order alternating). --quick: 10,000 files and 256 MiB instead of 50,000
# and 1 GiB, 5 runs. Each baseline is the fastest simple program for its task (page-aligned
# buffers, one read a small file, splits into views). A row whose goal reads "explains" has no
# goal: it tells where a gap comes from. The figures depend on the machine and its load;
# nothing here fails a build.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOC_BENCH_BUILD:-$root/build-bench}
files=50000
big=1024
runs=7
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --quick) files=10000; big=256; runs=5 ;;
    --runs) runs=${2:?--runs needs a number}; shift ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ "$runs" -ge 5 ] 2>/dev/null || { echo "bench.sh: at least 5 runs" >&2; exit 2; }

echo "Building in $build (Release)..." >&2
mkdir -p "$build"
log=$build/bench-build.log
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOC_TESTS=OFF \
  -DZELTOC_TOOLS=ON -DZELTOC_BENCH=ON > "$log" 2>&1 &&
  cmake --build "$build" -j4 --target zeltoc-cli bench_timer baseline_getline \
    baseline_read_list bench_make_inputs bench_load >> "$log" 2>&1 ||
  { echo "bench.sh: the build failed; see $log" >&2; exit 1; }
bin=$build/bench/ratio
zeltoc=$build/tools/zeltoc/zeltoc

# The processors the tool's default --jobs takes, and four of them for the row under load:
# two busy loops hold two of these while the check and its baseline run on all four.
processors=$(nproc)
if [ "$processors" -ge 4 ]; then
  four="$((processors - 4))-$((processors - 1))"
  busy=("$((processors - 4))" "$((processors - 3))")
else
  four="0-$((processors - 1))"
  busy=(0)
fi
spinners=()
stop_spinners() {
  local pid
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  spinners=()
}
start_spinners() {
  local cpu
  for cpu in "${busy[@]}"; do
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    spinners+=($!)
  done
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zeltoc-bench-XXXXXX")
if [ "$keep" = 1 ]; then
  echo "Inputs kept in $scratch" >&2
  trap 'stop_spinners' EXIT
else
  trap 'stop_spinners; rm -rf "$scratch"' EXIT
fi

echo "Making the inputs ($files files of 4 KiB, a file of $big MiB)..." >&2
"$bin/bench_make_inputs" "$scratch" "$files" "$big" || exit 1
inst=$scratch/inst/linux64
mapfile -t sums < "$scratch/sums.list"
tr '\n' '\0' < "$scratch/sums.list" > "$scratch/sums.list0"

# The seals, made once here: of that installation, of one a fifth its size (what the resident
# memory of a check is compared with), and of an installation that lists the big file alone
# (a link to it, so that its pages stay those of the cached file). They are kept in the
# scratch directory, out of the installations, so that a plain check says nothing of them.
small=$((files / 5))
"$bin/bench_make_inputs" "$scratch/small" "$small" 0 || exit 1
small_inst=$scratch/small/inst/linux64
big_inst=$scratch/bigi/linux64
mkdir -p "$big_inst/control"
ln "$scratch/big" "$big_inst/big"
echo "code:PRD:Big.prd::::$((big * 1048576)):20240115093000:linux64:GA5:0:Big.prd of the bench:" \
  > "$big_inst/control/PRESENT"
echo Big.prd > "$big_inst/control/PCFG.list"
printf '%s\n' '.\linux64\control\Big.prd' '.\linux64\big' > "$big_inst/control/Big.prd"
"$zeltoc" add-checksums "$big_inst/control/Big.prd" > /dev/null
for sealed in "$inst:$scratch/seal.mtree" "$small_inst:$scratch/small.mtree" \
  "$big_inst:$scratch/big.mtree"; do
  "$zeltoc" seal -i "${sealed%%:*}" --output "${sealed#*:}" --jobs 4 > /dev/null ||
    echo "bench.sh: the seal of ${sealed%%:*} failed" >&2
done
kib() { echo $(($(stat -c %s "$1") / 1024)); }
# The baseline of the seal hands each of 4 sha256sum processes a quarter of the files the
# seal digests (the files a check reads): xargs' default batches of 128 KiB of names would
# leave 3 of them idle on the smaller installation.
quarter=$((($(wc -l < "$scratch/files.list") + 3) / 4))

# A measure prints "seconds [resident-KiB]" for one sample. In-process figures come from
# the programs themselves; whole-process ones from bench_timer, in the installation
# directory, so that the lists of files stay short.
in_process() { "$@" | awk '{ print $1 }'; }
timed() {
  local repeat=$1; shift
  local out
  out=$(cd "$inst" && "$bin/bench_timer" "$repeat" /dev/null "$@") || return 1
  set -- $out
  [ "$3" = 0 ] || [ "${expect_status:-0}" = "$3" ] ||
    echo "bench.sh: exit status $3 from a measured command" >&2
  echo "$1 $2"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A figure in seconds (or KiB with "kib") as text: ms below a second.
show() {
  awk -v v="$1" -v unit="$2" 'BEGIN {
    if (unit == "kib") printf "%d KiB", v;
    else if (v < 1) printf "%.3f ms", v * 1000; else printf "%.3f s", v }'
}

# row TITLE GOAL DIVIDE FIELD UNIT PROJECT BASELINE: PROJECT and BASELINE are functions that
# print one sample; FIELD picks the sample's figure (1 seconds, 2 resident KiB), DIVIDE
# turns a sample's time into the time of one load or process.
row() {
  local title=$1 goal=$2 divide=$3 field=$4 unit=$5 project=$6 baseline=$7
  local p b ps=() bs=() rs=()
  # One pair to fill the caches, not counted.
  "$project" > /dev/null && "$baseline" > /dev/null ||
    { printf '%-64s %12s\n' "$title" failed; return; }
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      p=$("$project") && b=$("$baseline")
    else
      b=$("$baseline") && p=$("$project")
    fi || { printf '%-64s %12s\n' "$title" failed; return; }
    p=$(echo "$p" | awk -v f="$field" '{ print $f }')
    b=$(echo "$b" | awk -v f="$field" '{ print $f }')
    ps+=("$p")
    bs+=("$b")
    rs+=("$(awk -v p="$p" -v b="$b" 'BEGIN { print (b > 0 ? p / b : 0) }')")
  done
  local pm bm rm
  pm=$(printf '%s\n' "${ps[@]}" | median)
  bm=$(printf '%s\n' "${bs[@]}" | median)
  rm=$(printf '%s\n' "${rs[@]}" | median)
  if [ "$unit" != kib ]; then
    pm=$(awk -v v="$pm" -v d="$divide" 'BEGIN { print v / d }')
    bm=$(awk -v v="$bm" -v d="$divide" 'BEGIN { print v / d }')
  fi
  printf '%-64s %12s %12s %7.2fx  %s\n' "$title" "$(show "$pm" "$unit")" "$(show "$bm" "$unit")" \
    "$rm" "$goal"
}
na() { printf '%-64s %12s %12s %8s  %s\n' "$1" n/a n/a n/a "$2"; }

loads=50
procs=20
repeat_big=3
load_present() { in_process "$bin/bench_load" --present "$scratch/PRESENT" "$loads"; }
getline_present() { in_process "$bin/baseline_getline" "$scratch/PRESENT" "$loads"; }
load_media() { in_process "$bin/bench_load" --media "$scratch/TOC" "$loads"; }
getline_media() { in_process "$bin/baseline_getline" "$scratch/TOC" "$loads"; }
validate() { timed "$procs" "$zeltoc" validate "$scratch/PRESENT"; }
getline_process() { timed "$procs" "$bin/baseline_getline" "$scratch/PRESENT"; }
# The same program keeping every line and its fields until the end, as a loader keeps what
# it read: what holding a parsed inventory in memory costs a process (its pages, then their
# release), apart from the parse.
getline_keeping() { timed "$procs" "$bin/baseline_getline" "$scratch/PRESENT" 1 keep; }
check_level1() { timed 1 "$zeltoc" check --level 1 --jobs 1 "$inst"; }
access_check() { timed 1 "$bin/baseline_read_list" --access "$scratch/files.list"; }
check_one() { timed 1 "$zeltoc" check --jobs 1 "$inst"; }
check_four() { timed 1 "$zeltoc" check --jobs 4 "$inst"; }
read_check() { timed 1 "$bin/baseline_read_list" "$scratch/files.list"; }
# The same read making the system calls a contained open makes (openat2 beneath the
# installation, fstat for the type and size): what the kernel's part of the check costs.
read_beneath() { timed 1 "$bin/baseline_read_list" --beneath "$scratch/files.list"; }
check_four_loaded() { timed 1 taskset -c "$four" "$zeltoc" check --jobs 4 "$inst"; }
read_four_loaded() { timed 1 taskset -c "$four" "$bin/baseline_read_list" --threads 4 "$scratch/files.list"; }
checksum_default() { timed 1 "$zeltoc" checksum "${sums[@]}"; }
checksum_default_list() { timed 1 "$zeltoc" checksum --files0-from "$scratch/sums.list0"; }
checksum_one() { timed 1 "$zeltoc" checksum --jobs 1 "${sums[@]}"; }
checksum_four() { timed 1 "$zeltoc" checksum --jobs 4 "${sums[@]}"; }
# --jobs 0 is refused once every argument is parsed: what the argument list alone costs.
arguments_only() { expect_status=2 timed 1 "$zeltoc" checksum --jobs 0 "${sums[@]}"; }
read_sums() { timed 1 "$bin/baseline_read_list" "$scratch/sums.list"; }
# The same read with the fstat of each open file that refuses what is not a regular file and
# tells how much to read.
read_sums_status() { timed 1 "$bin/baseline_read_list" --fstat "$scratch/sums.list"; }
# The names read from a list, as the baseline reads them, instead of the arguments.
checksum_list() { timed 1 "$zeltoc" checksum --jobs 1 --files0-from "$scratch/sums.list0"; }
check_seal() { timed 1 "$zeltoc" check --jobs 4 --seal-file "$scratch/seal.mtree" "$inst"; }
check_seal_small() {
  timed 1 "$zeltoc" check --jobs 4 --seal-file "$scratch/small.mtree" "$small_inst"
}
check_seal_big() {
  timed "$repeat_big" "$zeltoc" check --seal-file "$scratch/big.mtree" "$big_inst"
}
openssl_big() { timed "$repeat_big" openssl dgst -sha256 "$big_inst/big"; }
# Both write their digests to a file of the scratch directory.
seal_four() { timed 1 "$zeltoc" seal -i "$inst" --output "$scratch/seal-timed.mtree" --jobs 4; }
sha256sum_four() {
  timed 1 bash -c 'find "$1" -type f -print0 | xargs -0 -P4 -n "$2" sha256sum > "$3"' _ \
    "$inst" "$quarter" "$scratch/sha256sum.out"
}
big_four() { timed "$repeat_big" "$zeltoc" checksum --jobs 4 "$scratch/big"; }
big_one() { timed "$repeat_big" "$zeltoc" checksum --jobs 1 "$scratch/big"; }
cat_big() { timed "$repeat_big" cat "$scratch/big"; }

explains="explains"
printf '%-64s %12s %12s %8s  %s\n' figure project baseline ratio goal
row "load of a 4096-entry PRESENT, in process / getline, split in views" "<= 3x" "$loads" 1 s \
  load_present getline_present
row "load of a 4096-entry medium TOC, in process / the same" "<= 3x" "$loads" 1 s \
  load_media getline_media
row "zeltoc validate of that PRESENT, whole process / getline program" "<= 2x" "$procs" 1 s \
  validate getline_process
row "the same / a getline program that keeps its lines and fields" "$explains" "$procs" 1 s \
  validate getline_keeping
row "checksum of $files files, default --jobs ($processors) / one-process read" "<= 0.3x" 1 1 s \
  checksum_default read_sums
row "the same, the names read from a list (--files0-from) / that read" "$explains" 1 1 s \
  checksum_default_list read_sums
row "zeltoc checksum --jobs 1 of those files / one-process read" "<= 1.15x" 1 1 s \
  checksum_one read_sums
row "the same / a read with its system calls (fstat)" "$explains" 1 1 s \
  checksum_one read_sums_status
row "checksum --jobs 4 of those files / one-process read" "-" 1 1 s checksum_four read_sums
row "its argument parse alone (--jobs 0, refused after it) / that read" "$explains" 1 1 s \
  arguments_only read_sums
row "checksum --jobs 1 --files0-from a list of those files / that read" "$explains" 1 1 s \
  checksum_list read_sums
row "resident memory of checksum --jobs 1 / its argument parse alone" "flat (~1x)" \
  1 2 kib checksum_one arguments_only
row "checksum of a cached $big MiB file, --jobs 1 / cat file > /dev/null" "<= 1.1x" \
  "$repeat_big" 1 s big_one cat_big
row "the same, --jobs 4 / cat file > /dev/null" "<= 0.5x" "$repeat_big" 1 s big_four cat_big
row "check --level 1 of $files files, --jobs 1 / one access() a file" "<= 1.2x" 1 1 s \
  check_level1 access_check
row "check --level 2 of those files, --jobs 1 / one-process read" "<= 1.15x" 1 1 s \
  check_one read_check
row "the same / a read with its system calls (openat2 beneath, fstat)" "$explains" 1 1 s \
  check_one read_beneath
row "the same check, --jobs 4 / the one-thread read" "<= 0.5x" 1 1 s check_four read_check
start_spinners
row "check --jobs 4 on 4 CPUs, 2 of them busy / a 4-thread read there" "<= 1.15x" 1 1 s \
  check_four_loaded read_four_loaded
stop_spinners
row "check --seal of $files files, --jobs 4 / the same check without it" "<= 1.3x" 1 1 s \
  check_seal check_four
cat "$scratch/big" > /dev/null
row "check --seal of a cached $big MiB file / openssl dgst -sha256 of it" "<= 1.1x" \
  "$repeat_big" 1 s check_seal_big openssl_big
row "seal of $files files, --jobs 4 / find | xargs -0 -P4 sha256sum" "<= 0.5x" 1 1 s \
  seal_four sha256sum_four
# Flat: the check's memory grows by the seal it holds (about its text), not more.
row "resident memory of check --seal of $files files / of $small files" \
  "flat beyond the seals' $(kib "$scratch/seal.mtree") / $(kib "$scratch/small.mtree") KiB" \
  1 2 kib check_seal check_seal_small
echo "Medians of $runs paired runs; times are per load, per process or per run." >&2
