#!/usr/bin/env bash
# The bash completion of zeltoc, sourced in bash as bash-completion would: the subcommands
# after "zeltoc ", the options of plan after "zeltoc plan --", the values of --type.
#   completion_test.sh COMPLETION_SCRIPT ZELTOC
set -euo pipefail
script=$1 zeltoc=$2
# shellcheck source=/dev/null
source "$script"
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
ln -s "$(realpath "$zeltoc")" "$bin/zeltoc"
PATH=$bin:$PATH

fail=0
expect() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<< "$line"
  if [[ $line == *" " ]]; then COMP_WORDS+=(""); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  # As in an interactive shell: no errexit, no pipefail.
  set +e +o pipefail
  _zeltoc
  set -e -o pipefail
  if [ "${COMPREPLY[*]}" != "$expected" ]; then
    echo "completion of '$line': '${COMPREPLY[*]}', expected '$expected'" >&2
    fail=1
  fi
}

expect "zeltoc " "levels installed list plan check checksum add-checksums remove validate rdepends depends show unowned diff files owner seal"
expect "zeltoc --json ch" "check checksum"
expect "zeltoc plan --" "--help --media --install --present --type --media-size --ga --spk --hfx --why --human --dot --json"
expect "zeltoc plan --media-size --h" "--help --hfx --human"
expect "zeltoc list x --type " "code kex2 documentation unknownM unknownQ samples"
expect "zeltoc check --level " "0 1 2"
[ $fail = 0 ] && echo "completion test: ok"
exit $fail
