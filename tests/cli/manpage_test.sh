#!/usr/bin/env bash
# The man page: lint-clean under mandoc and groff, every option of each command (as the tool
# describes itself) documented in that command's entry, every exit status and the JSON output
# documented.
#   manpage_test.sh ZELTOC MANPAGE [JSON_PAGE SCHEMA_DIR [PAGE...]]
# With JSON_PAGE, the page of the JSON documents is lint-clean too and names every field of
# every schema in SCHEMA_DIR; each further PAGE (the file formats) is lint-clean.
# Exits 77 (skipped) when mandoc or groff is missing.
set -euo pipefail
zeltoc=$1 page=$2 json_page=${3:-} schema_dir=${4:-}
shift $(($# < 4 ? $# : 4))
for tool in mandoc groff; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
status=0
problem() { echo "man page: $*" >&2; status=1; }

for each in "$page" ${json_page:+"$json_page"} "$@"; do
  lint=$(mandoc -Tlint -W style "$each" 2>&1 || true)
  [ -z "$lint" ] || problem "mandoc -Tlint:
$lint"
  lint=$(groff -man -ww -z "$each" 2>&1 || true)
  [ -z "$lint" ] || problem "groff -man -ww -z:
$lint"
done

if [ -n "$json_page" ]; then
  # Every field of every schema, nested ones with their dotted names, is a tag of the page.
  missing=$(/usr/bin/python3 - "$schema_dir" "$json_page" <<'PY'
import json, os, sys
schema_dir, page = sys.argv[1], sys.argv[2]
text = open(page).read().replace("\\-", "-")
def fields(node, prefix=""):
    for key, value in node.get("properties", {}).items():
        if prefix == "" and key in ("schema", "command", "error", "exitStatus"):
            continue
        yield prefix + key
        for inner in [value, value.get("items", {})] + value.get("anyOf", []):
            inner = inner.get("items", inner) if inner.get("type") == "array" else inner
            if inner.get("type") == "object":
                yield from fields(inner, prefix + key + ".")
for name in sorted(os.listdir(schema_dir)):
    command = name.split(".")[0]
    if ".SH " + command.upper() not in text:
        print(f"{command}: no section")
    for field in set(fields(json.load(open(os.path.join(schema_dir, name))))):
        if f".B {field}\n" not in text:
            print(f"{command}: {field}")
PY
)
  [ -z "$missing" ] || problem "fields of the JSON documents not in $json_page:
$missing"
fi

# The entry of a subcommand: from its tagged paragraph under COMMANDS to the next one.
entry() {
  awk -v cmd="${1//-/\\\\-}" '
    /^\.SH / { in_commands = ($0 ~ /^\.SH COMMANDS/); on = 0 }
    in_commands && prev == ".TP" && /^\\fB[a-z]/ { on = 0 }
    in_commands && prev == ".TP" && index($0, "\\fB" cmd) == 1 {
      rest = substr($0, length(cmd) + 4, 1)
      on = (rest == "\\" || rest == " " || rest == "")
    }
    on { print }
    { prev = $0 }' "$page"
}

# The commands and their options as the tool describes itself (zeltoc __model); the options of
# the tool that every command accepts too (--json) are documented once, not in each entry.
model=$("$zeltoc" __model)
long_names() { awk -F'\t' -v scope="$1" '$1 == "option" && $2 == scope { print $3 }' <<< "$model" |
  tr ' ' '\n' | (grep -E '^--' || true) | sort -u; }
subcommands=$(awk -F'\t' '$1 == "command" { print $2 }' <<< "$model")
[ -n "$subcommands" ] || problem "no command in zeltoc __model"
inherited=$(long_names zeltoc)
for cmd in $subcommands; do
  text=$(entry "$cmd")
  [ -z "${MANPAGE_DEBUG:-}" ] || echo "== $cmd: $(wc -l <<< "$text") lines" >&2
  [ -n "$text" ] || { problem "no entry for $cmd under COMMANDS"; continue; }
  # Option names as the page spells them: \-\-name.
  documented=$( (grep -oE '\\-\\-[a-z]([a-z0-9]|\\-)*' <<< "$text" || true) | sed 's/\\-/-/g' | sort -u)
  for option in $(comm -23 <(long_names "$cmd") <(echo "$inherited")); do
    grep -qx -- "$option" <<< "$documented" || problem "$cmd: $option is not documented"
  done
done

exit_section=$(awk '/^\.SH EXIT STATUS/ { on = 1; next } /^\.SH / { on = 0 } on' "$page")
for code in 0 1 2 130 143; do
  grep -qx "\.B $code" <<< "$exit_section" || problem "exit status $code is not documented"
done
grep -q 'schema' "$page" || problem "the JSON output is not documented"
[ $status = 0 ] && echo "man page: ok"
exit $status
