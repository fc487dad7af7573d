# Sourced by the package tests: runs the outside programs built against an installed zeltoc
# and compares what they print with what they must print.
#   run_consumers PROGRAM PROGRAM_C SCRATCH_DIR EXAMPLES_DIR
# The caller defines fail MESSAGE.
run_consumers() {
  local program=$1 program_c=$2 scratch=$3 examples=$4 output expected
  output=$("$program" "$scratch") || fail "the consumer failed: $output"
  expected="checksum 294
medium -1: ZELINSToc::file $scratch/missing.toc  not found
documentation
stop requested 0"
  [ "$output" = "$expected" ] || fail "unexpected output:
$output"
  output=$("$program_c" "$scratch" "$examples") || fail "the C consumer failed: $output"
  expected="levels GA5 1 3
checksum 294
version same
documentation products 2
  Assembly Design documentation
  Part Design documentation
out of range -1"
  [ "$output" = "$expected" ] || fail "unexpected output of the C consumer:
$output"
}
