#!/usr/bin/env bash
# The bash completion of zeltoc, sourced in bash as bash-completion would, and the model of
# the tool that it reads (zeltoc __model) against the tool's own help and parse:
# - the model names the commands, options and positionals that each --help lists, with the
#   same sets and ranges of values, and nothing else; each help fits the width;
# - every option of the model parses as the model says: each name is known, a flag takes no
#   value, an option with a value takes one, each of its words and bounds, nothing beyond;
# - the completion offers each command's options and values as the model gives them, unit
#   names from the installation or TOC the line names, directories for an installation.
#   completion_test.sh COMPLETION_SCRIPT ZELTOC [EXAMPLES]
set -euo pipefail
script=$1 zeltoc=$(realpath "$2") examples=$(realpath "${3:-$(dirname "$0")/../../examples}")
# shellcheck source=/dev/null
source "$script"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/run"
ln -s "$zeltoc" "$tmp/bin/zeltoc"
# The processors online, as the completion of --jobs asks for them.
# shellcheck disable=SC2016
printf '#!/bin/sh\necho "${FAKE_CPUS:-6}"\n' > "$tmp/bin/getconf"
chmod +x "$tmp/bin/getconf"
PATH=$tmp/bin:$PATH
unset ZELInstallPath COLUMNS

fail=0
problem() {
  echo "$*" >&2
  fail=1
}

model=$(zeltoc __model)
[ -n "$model" ] || problem "zeltoc __model wrote nothing"

# The model's lines of one kind and scope ("option check"), without those two fields.
lines() {
  awk -F'\t' -v what="$1" -v scope="$2" '$1 == what && $2 == scope' <<< "$model" | cut -f3-
}
commands=$(awk -F'\t' '$1 == "command" { print $2 }' <<< "$model")

# --- The model against --help ------------------------------------------------------------

# Option lines of a help: "-q --quiet<TAB>TYPE", the names as the model writes them and what
# follows them before the description (two blanks or the end of the line).
help_options() {
  awk '/^  -/ {
    line = substr($0, 3); sub(/  .*/, "", line)
    names = line; sub(/ .*/, "", names)
    type = substr(line, length(names) + 2); gsub(",", " ", names)
    if (type ~ /^(Excludes|Needs):/) type = ""
    print names "\t" type
  }'
}
# The positionals of a help: "NAME<TAB>one|many<TAB>required|optional".
help_positionals() {
  awk '/^Positionals:/ { on = 1; next } /^[^ ]/ { on = 0 }
       on && /^  [A-Z]/ {
         count = ($0 ~ /^  [A-Z]+ [^ ]+ \.\.\./) ? "many" : "1"
         required = ($0 ~ /^  [A-Z]+ [^ ]+( \.\.\.)? REQUIRED/) ? "required" : "optional"
         print $1 "\t" count "\t" required
       }'
}

help_commands=$(zeltoc --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')
[ "$help_commands" = "$commands" ] ||
  problem "model commands '${commands//$'\n'/ }', --help lists '${help_commands//$'\n'/ }'"
tool_help=$(zeltoc --help | help_options | cut -f1)

for cmd in $commands; do
  help=$(zeltoc "$cmd" --help)
  modelled=$(lines option "$cmd" | cut -f1)
  while IFS=$'\t' read -r names type; do
    [ -n "$names" ] || continue
    grep -qxF -- "$names" <<< "$modelled" || problem "$cmd: $names of --help is not in the model"
    entry=$(lines option "$cmd" | awk -F'\t' -v n="$names" '$1 == n')
    kind=$(cut -f2 <<< "$entry") count=$(cut -f4 <<< "$entry") values=$(cut -f5 <<< "$entry")
    # A type after the names is an option that takes a value; its set or range is the model's.
    if [ -z "$type" ] && [ "$count" != 0 ]; then problem "$cmd: $names is a flag, the model gives $count value(s)"; fi
    if [ -n "$type" ] && [ "$count" = 0 ]; then problem "$cmd: $names takes $type, the model says flag"; fi
    if [[ $type =~ \{([^}]*)\} ]]; then
      [ "$kind $values" = "words ${BASH_REMATCH[1]//,/ }" ] ||
        problem "$cmd: $names takes {${BASH_REMATCH[1]}}, the model gives '$kind $values'"
    elif [[ $type =~ in\ \[([0-9]+)\ -\ ([0-9]+)\] ]]; then
      [ "$kind $values" = "range ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}" ] ||
        problem "$cmd: $names takes [${BASH_REMATCH[1]} - ${BASH_REMATCH[2]}], the model gives '$kind $values'"
    fi
  done < <(help_options <<< "$help")
  # Every option of the model is in the command's help, or one of the tool's that it accepts.
  while read -r names; do
    help_names=$(help_options <<< "$help" | cut -f1)
    grep -qxF -- "$names" <<< "$help_names" || grep -qxF -- "$names" <<< "$tool_help" ||
      problem "$cmd: $names of the model is in no --help"
  done <<< "$modelled"
  expected=$(help_positionals <<< "$help")
  actual=$(lines positional "$cmd" | awk -F'\t' '{ print $1 "\t" $4 "\t" $3 }')
  [ "$expected" = "$actual" ] ||
    problem "$cmd: positionals of --help '${expected//$'\n'/ }', of the model '${actual//$'\n'/ }'"
done

# Every help fits in 80 columns off a terminal, and in the terminal's width on one (when
# script(1) is there to give it one).
widest() { awk '{ sub(/\r$/, ""); if (length($0) > w) w = length($0) } END { print w + 0 }'; }
for cmd in "" $commands; do
  # shellcheck disable=SC2086
  width=$(zeltoc $cmd --help | widest)
  [ "$width" -le 80 ] || problem "zeltoc $cmd --help: a line of $width columns"
done
width=0
if command -v script > /dev/null; then
  width=$(script -qec "stty cols 100 && '$zeltoc' installed --help" /dev/null | widest || true)
fi
if [ "$width" = 0 ]; then
  echo "help on a terminal: skipped (no script(1) or no terminal)"
elif [ "$width" -le 80 ] || [ "$width" -gt 100 ]; then
  problem "zeltoc installed --help on a terminal of 100 columns: a line of $width"
fi

# --- The model against the parse ---------------------------------------------------------

# Runs zeltoc in an empty directory; its exit status and standard error, as one text.
outcome() {
  local err status=0
  err=$(cd "$tmp/run" && zeltoc "$@" 2>&1 > /dev/null) || status=$?
  printf '%s\n%s' "$status" "$err"
}
# A value of a kind: the first word, the low bound, or any text.
value_of_kind() {
  case $1 in
    words | range) echo "${2%% *}" ;;
    *) echo x ;;
  esac
}
# What a command needs to parse: its required options (but $2) and positionals, with values.
fillers() {
  local cmd=$1 but=$2 names kind required count values
  while IFS=$'\t' read -r names kind required count values; do
    [[ $required == required && $names != "$but" ]] || continue
    echo "${names##* }"
    value_of_kind "$kind" "$values"
  done < <(lines option "$cmd")
  while IFS=$'\t' read -r names kind required count values; do
    [[ $required == required ]] && value_of_kind "$kind" "$values"
  done < <(lines positional "$cmd")
  return 0
}

# With what a command needs, an option of the model and an unknown "-Z" after it, the parse
# fails on "-Z" alone, exactly as it does without the option: the option is known and took
# what the model says it takes. An option not known, a value not allowed or one missing makes
# it fail otherwise.
parses_as_model() { [ "$(outcome "$cmd" "${need[@]}" "$@" -Z)" = "$baseline" ]; }
for cmd in $commands; do
  mapfile -t need < <(fillers "$cmd" "")
  baseline=$(outcome "$cmd" "${need[@]}" -Z)
  [[ $baseline == 2$'\n'* ]] || problem "$cmd ${need[*]} -Z: exit status ${baseline%%$'\n'*}, not 2"
  while IFS=$'\t' read -r names kind required count values; do
    mapfile -t need < <(fillers "$cmd" "$names")
    for name in $names; do
      if [ "$name" = --help ] || [ "$name" = -h ]; then
        [ "$(zeltoc "$cmd" "$name")" = "$(zeltoc "$cmd" --help)" ] || problem "$cmd $name: no help"
        continue
      fi
      if [ "$count" = 0 ]; then
        parses_as_model "$name" || problem "$cmd $name: not accepted as a flag"
        continue
      fi
      parses_as_model "$name" && problem "$cmd $name: accepted with no value"
      case $kind in
        words)
          for word in $values; do
            parses_as_model "$name" "$word" || problem "$cmd $name $word: refused"
          done
          parses_as_model "$name" not-a-word && problem "$cmd $name not-a-word: accepted"
          ;;
        range)
          read -r low high <<< "$values"
          for number in "$low" "$high"; do
            parses_as_model "$name" "$number" || problem "$cmd $name $number: refused"
          done
          for number in $((low - 1)) $((high + 1)); do
            parses_as_model "$name" "$number" && problem "$cmd $name $number: accepted"
          done
          ;;
        *) parses_as_model "$name" x || problem "$cmd $name x: refused" ;;
      esac
    done
  done < <(lines option "$cmd")
  # The check can fail: names that no command has are refused.
  mapfile -t need < <(fillers "$cmd" "")
  for name in --records-dir -Y; do
    parses_as_model "$name" && problem "$cmd $name: accepted, and the model does not have it"
  done
done

# --- The completion ----------------------------------------------------------------------

# The completion of a line: of its last word, or of the word marked with a "^" at its end.
expect() {
  local line=$1 expected=$2 i
  read -r -a COMP_WORDS <<< "$line"
  if [[ $line == *" " ]]; then COMP_WORDS+=(""); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  for i in "${!COMP_WORDS[@]}"; do
    if [[ ${COMP_WORDS[i]} == *^ ]]; then
      COMP_WORDS[i]=${COMP_WORDS[i]%^}
      COMP_CWORD=$i
    fi
  done
  COMPREPLY=()
  # As in an interactive shell: no errexit, no pipefail.
  set +e +o pipefail
  _zeltoc
  set -e -o pipefail
  if [ "${COMPREPLY[*]}" != "$expected" ]; then
    problem "completion of '$line': '${COMPREPLY[*]}', expected '$expected'"
  fi
}

# Every option of every command, and the words or the short range of values each takes.
for cmd in $commands; do
  expect "zeltoc $cmd -" "$(lines option "$cmd" | cut -f1 | tr '\n' ' ' | sed 's/ $//')"
  while IFS=$'\t' read -r names kind required count values; do
    case $kind in
      words) expect "zeltoc $cmd ${names##* } " "$values" ;;
      range) (( ${values#* } - ${values% *} < 16 )) &&
        expect "zeltoc $cmd ${names##* } " "$(seq -s ' ' "${values% *}" "${values#* }")" ;;
      flag) expect "zeltoc $cmd ${names##* } --he" "--help" ;;
    esac
  done < <(lines option "$cmd")
done

# An installation with a unit whose name would run a command if completion expanded it, and
# one that would need quoting: neither is offered, nothing runs.
mkdir -p "$tmp/inst/control" "$tmp/inst/code" "$tmp/instances"
cp "$examples/install/linux64/control/PRESENT" "$tmp/inst/control/PRESENT"
# shellcheck disable=SC2016
printf '%s\n' 'code:FWK:P$(touch${IFS}pwned)::::1:20240115093000:linux64:GA5:0:x:' \
  'code:FWK:Part two::::1:20240115093000:linux64:GA5:0:x:' >> "$tmp/inst/control/PRESENT"
touch "$tmp/install-notes"
cd "$tmp/run"
inst=$examples/install/linux64 media=$examples/media/TOC
while IFS='|' read -r line expected; do
  [ -n "$line" ] || continue
  expect "${line//@/$tmp}" "${expected//@/$tmp}"
done <<EOF
zeltoc |levels installed list plan check checksum add-checksums remove validate rdepends depends show unowned diff files owner seal
zeltoc -|-h --help --version --json
zeltoc --json ch|check checksum
zeltoc plan --|--help --media --install --present --type --media-size --ga --spk --hfx --why --human --dot --json
zeltoc plan --media-size --h|--help --hfx --human
zeltoc list x --type |code kex2 documentation unknownM unknownQ samples
zeltoc check --level |0 1 2
zeltoc check --level = |0 1 2
zeltoc check --rec|--records
zeltoc list TOC --media --p|--pkg
zeltoc list TOC --media --pkg |FWK GRP PRD PDO SLT FIX FSP SPK HFX SMP
zeltoc check --jobs |1 2 4 6
zeltoc check $inst P|PartDesign.prd PartDraftLink.prd PartDesignDoc.prd
zeltoc check --level 0 $inst SUITE.1 G|GEOM GEOM.1
zeltoc check --jobs=2 $inst V|VISU VISU.1
zeltoc installed S^ $inst|SYSTEM SUITE.1 SUITE.1.3
zeltoc installed Part* $inst^|$inst
zeltoc depends -i $inst D|Drafting.prd DocCommon
zeltoc show --install=$inst D|Drafting.prd DocCommon
zeltoc files D^ $inst|Drafting.prd DocCommon
zeltoc rdepends M^ $inst|MATH
zeltoc plan --media $media --install $inst As|Assembly.prd AsmDraftLink.prd AssemblyDoc.prd
zeltoc plan As^ --media $media|Assembly.prd AsmDraftLink.prd AssemblyDoc.prd
zeltoc plan --media $media G --t^ VISU|--type
zeltoc list $media --media --pkg PRD As|Assembly.prd AsmDraftLink.prd AssemblyDoc.prd
zeltoc remove --present @/inst/control/PRESENT P|PartDesign.prd PartDraftLink.prd PartDesignDoc.prd
zeltoc check @/inst P|PartDesign.prd PartDraftLink.prd PartDesignDoc.prd
zeltoc check @/ins|@/inst @/instances
zeltoc depends X -i @/ins|@/inst @/instances
zeltoc check @/inst --metrics @/install-n|@/install-notes
zeltoc check @/inst -- --l|
zeltoc show --type |code kex2 documentation samples
zeltoc frobnicate |
EOF
[ ! -e "$tmp/run/pwned" ] || problem "completing a unit name ran a command from the inventory"

# The installation the reading commands default to: the first of ZELInstallPath that holds
# control/PRESENT.
export ZELInstallPath="$tmp/none;$tmp/inst"
expect "zeltoc show P" "PartDesign.prd PartDraftLink.prd PartDesignDoc.prd"
expect "zeltoc depends Dr" "Drafting.prd"
unset ZELInstallPath
expect "zeltoc show P" ""

# --jobs offers the powers of two up to the processors online, and their number.
FAKE_CPUS=64 expect "zeltoc check --jobs " "1 2 4 8 16 32 64"
FAKE_CPUS=1 expect "zeltoc checksum --jobs " "1"
FAKE_CPUS=5000 expect "zeltoc checksum --jobs " "1 2 4 8 16 32 64 128 256 512 1024"

[ $fail = 0 ] && echo "completion test: ok"
exit $fail
