#!/usr/bin/env bash
# The graphs of zeltoc rdepends --dot render with Graphviz, and the picture names every
# unit that the graph is about: each unit that needs the root, and the root itself.
# Usage: dot_render.sh ZELTOC EXAMPLES FIXTURES. Exit 77 when Graphviz is missing.
set -uo pipefail
zeltoc=$1
examples=$2
fixtures=$3
command -v dot >/dev/null || { echo "dot (Graphviz) is not installed"; exit 77; }

failed=0
# installation directory, root unit
check() {
  local dir=$1 root=$2 svg units
  if ! svg=$("$zeltoc" rdepends --dot --recursive "$root" "$dir" | dot -Tsvg); then
    echo "FAIL: the graph of $root in $dir does not render"
    failed=1
    return
  fi
  # Every code unit but the root needs the root in these installations; the names come from
  # the inventory itself, not from the graph.
  units=$("$zeltoc" installed --all --type code "$dir" | awk 'NR > 1 { print $1 }')
  [ -n "$units" ] || { echo "FAIL: no unit listed in $dir"; failed=1; return; }
  for unit in $units; do
    if ! grep -qF "<title>$unit</title>" <<<"$svg"; then
      echo "FAIL: the picture of $root in $dir does not name $unit"
      failed=1
    fi
  done
}

check "$examples/install/linux64" SYSTEM
check "$fixtures/damaged/linux64" SYSTEM
exit $failed
