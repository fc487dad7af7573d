#!/usr/bin/env bash
# Kills each writer of an installation's state at random moments and checks what it
# leaves: the target whole old or whole new, its "-old" version one of the versions it
# had, and no temporary or lock file once the next writer of the same file has run. The
# new content is worked out by this script from the old one (the removed line taken out,
# the recorded line added, the checksums summed here), never taken from a writer's run, and
# whole files are compared: a writer that writes the wrong content fails every round.
#
#   scripts/crash-test.sh [N]      N rounds a writer (default 300)
#
# The writers: UpdatePresent through "zeltoc remove", ZELAddCheckSum through
# "zeltoc add-checksums", and UpdatePresentFromToc through a small driver built here
# against the library. BUILD names the build directory (default build/ of the checkout).
set -euo pipefail

rounds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
tool=$build/tools/zeltoc/zeltoc
[[ -x $tool && -e $build/libzeltoc.so ]] || {
    echo "crash-test: build the library and the tool in $build first" >&2
    exit 2
}
if ((rounds > 1000)); then
    echo "crash-test: at most 1000 rounds (an inventory holds 4096 entries of a type)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zeltoc-crash-XXXXXX")
trap 'rm -rf "$work"' EXIT

driver=$work/record-from-toc
cat >"$work/driver.cpp" <<'EOF'
#include <cstdio>
#include "zeltoc/zeltoc.h"
int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const int result = UpdatePresentFromToc(argv[1], argv[2], argv[3]);
    std::printf("%d\n", result);
    return result == 0 ? 0 : 1;
}
EOF
"${CXX:-c++}" -std=c++20 -O1 -I "$root/include" "$work/driver.cpp" -o "$driver" \
    -L "$build" -lzeltoc -Wl,-rpath,"$build"

label=$(printf 'L%.0s' {1..400})
stamp=1:20120101120000:OSA:GA3:0

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

# A random delay in seconds, uniform over [0, limit] milliseconds.
random_delay() {
    local limit=$1
    local ms=$(((RANDOM * 32768 + RANDOM) % (limit + 1)))
    printf '%d.%03d' $((ms / 1000)) $((ms % 1000))
}

# Temporary files of target left in its directory, as "count bytes".
leftovers() {
    local target=$1 count=0 bytes=0 f
    for f in "$target".tmp??????; do
        [[ -e $f ]] || continue
        count=$((count + 1))
        bytes=$((bytes + $(stat -c %s "$f" 2>/dev/null || echo 0)))
    done
    echo "$count $bytes"
}

failures=0
fail() {
    echo "crash-test: $*" >&2
    failures=$((failures + 1))
}

# Copies file to copy, or makes copy absent when file is.
snapshot() {
    if [[ -e $1 ]]; then cp "$1" "$2"; else rm -f "$2"; fi
}

# Whether two snapshots are the same (both absent included).
same() {
    if [[ -e $1 || -e $2 ]]; then cmp -s "$1" "$2"; fi
}

# run_writer NAME TARGET SETUP EXPECT COMMAND...: N rounds of SETUP (prepares round $round),
# EXPECT (writes the content the round must give to the file $3, from the content before
# it in $2), COMMAND killed after a random delay, checks, COMMAND run again to its end,
# checks. COMMAND execs the writer, so that the process killed is the writer itself; it
# always runs in a subshell of its own.
run_writer() {
    local name=$1 target=$2 setup=$3 expect=$4
    shift 4
    local old_kept=0 new_kept=0 temps=0 temp_bytes=0 round pid left limit start
    local s=$work/snap
    # The longest delay: a little more than one whole run takes.
    $setup 0
    start=$(now_ms)
    ("$@") >/dev/null 2>&1 || true
    limit=$(($(now_ms) - start + 5))
    for ((round = 1; round <= rounds; round++)); do
        $setup "$round"
        snapshot "$target" "$s.before"
        snapshot "$target-old" "$s.backup-before"
        $expect "$round" "$s.before" "$s.expected"

        "$@" >/dev/null 2>&1 &
        pid=$!
        sleep "$(random_delay "$limit")"
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true

        snapshot "$target" "$s.after"
        snapshot "$target-old" "$s.backup-after"
        left=$(leftovers "$target")
        temps=$((temps + ${left% *}))
        temp_bytes=$((temp_bytes + ${left#* }))

        # The next run of the same writer completes the change.
        if ! ("$@") >/dev/null 2>"$work/rerun.err"; then
            # A removal that the killed run completed finds nothing left to remove.
            [[ $name == remove ]] && grep -q "not changed" "$work/rerun.err" ||
                fail "$name round $round: the run after the kill failed: $(cat "$work/rerun.err")"
        fi
        snapshot "$target" "$s.final"
        same "$s.final" "$s.expected" ||
            fail "$name round $round: $target is not the new content: $(diff "$s.expected" "$s.final" | head -c 300)"
        if same "$s.after" "$s.before"; then
            old_kept=$((old_kept + 1))
        elif same "$s.after" "$s.expected"; then
            new_kept=$((new_kept + 1))
        else
            fail "$name round $round: $target is neither the old nor the new version"
        fi
        if ! same "$s.backup-after" "$s.backup-before" && ! same "$s.backup-after" "$s.before"; then
            fail "$name round $round: $target-old is none of the versions $target had"
        fi
        left=$(leftovers "$target")
        [[ ${left% *} == 0 ]] || fail "$name round $round: ${left% *} temporary files left after the next run"
        [[ ! -e $target.lock ]] || fail "$name round $round: $target.lock left after the next run"
    done
    printf '%-16s %4d kills: %4d old kept, %4d new in place; %4d temporaries (%d bytes) left by the kills, none after the next run\n' \
        "$name" "$rounds" "$old_kept" "$new_kept" "$temps" "$temp_bytes"
}

# UpdatePresent through "zeltoc remove": each round removes one more unit.
inst=$work/remove/control
mkdir -p "$inst"
for ((i = 0; i < 4000; i++)); do
    echo "code:PRD:P$i::::$stamp:$label:"
done >"$inst/PRESENT"
setup_remove() { unit=P$1; }
# The old inventory without the removed unit's line.
expect_remove() { awk -v gone="code:PRD:P$1::::$stamp:$label:" '$0 != gone' "$2" >"$3"; }
remove_unit() { exec "$tool" remove --present "$inst/PRESENT" "$unit"; }
run_writer remove "$inst/PRESENT" setup_remove expect_remove remove_unit

# UpdatePresentFromToc through the driver: each round records one more item.
doc=$work/doc/control
mkdir -p "$doc"
for ((i = 0; i < 3000; i++)); do
    echo "documentation:FWK:F$i::::$stamp:$label:"
done >"$doc/PRESENT"
for ((i = 0; i <= rounds; i++)); do
    echo "A:3:10:documentation:FWK:D$i::::$stamp:Recorded $i:"
done >"$work/doc/TOC"
setup_record() { item=D$1; }
# The old inventory and, as its last line, the item's TOC line less its medium fields.
expect_record() { { cat "$2"; echo "documentation:FWK:D$1::::$stamp:Recorded $1:"; } >"$3"; }
record_item() { exec "$driver" "$work/doc/TOC" "$item" "$doc/PRESENT"; }
run_writer record-from-toc "$doc/PRESENT" setup_record expect_record record_item

# ZELAddCheckSum through "zeltoc add-checksums", in place: each round starts from a control
# file without checksums, and the listed files change from round to round.
sums=$work/sums/inst
mkdir -p "$sums/control" "$sums/data"
setup_sums() {
    local i
    for ((i = 0; i < 20; i++)); do
        echo "round $1 file $i" >"$sums/data/f$i"
    done
    cp "$work/sums/UNIT" "$sums/control/UNIT"
}
{
    echo '.\control\UNIT'
    for ((i = 0; i < 40000; i++)); do
        echo ".\\data\\f$((i % 20))"
    done
} >"$work/sums/UNIT"
# The control file with each listed file's checksum, the sum of its bytes (modulo 2^32),
# summed here; the unit's own line gets none.
expect_sums() {
    local i
    for ((i = 0; i < 20; i++)); do
        printf '%d ' "$i"
        od -An -v -tu1 "$sums/data/f$i" | awk '{ for (j = 1; j <= NF; j++) t += $j } END { print t % 4294967296 }'
    done >"$work/sums/expected-sums"
    awk 'NR == FNR { sum[$1] = $2; next }
         /^\.\\data\\f[0-9]+$/ { n = $0; sub(/.*f/, "", n); print $0 " " sum[n]; next }
         { print }' "$work/sums/expected-sums" "$work/sums/UNIT" >"$3"
}
add_sums() { exec "$tool" add-checksums "$sums/control/UNIT"; }
run_writer add-checksums "$sums/control/UNIT" setup_sums expect_sums add_sums

if ((failures > 0)); then
    echo "crash-test: $failures failures" >&2
    exit 1
fi
echo "crash-test: every target whole after every kill"
