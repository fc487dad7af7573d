#!/usr/bin/env bash
# The Debian packages as a user gets them: built by `dpkg-buildpackage -us -uc -b` from what
# git tracks (the working tree's state, as a clean clone has it), checked by lintian (no error,
# no warning), installed with apt-get, used as shipped (the installed zeltoc on the installed
# examples; a C and a C++ program built against the installed development package through
# pkg-config and through CMake's find_package, then run), and purged, leaving nothing that
# they installed.
#   deb_test.sh SOURCE_DIR [JOBS]
# Exits 77 (skipped) when not run as root on Debian, or when a zeltoc package is installed
# already (the test would replace and then purge it).
set -euo pipefail
src=$(cd "$1" && pwd) jobs=${2:-2}
packages=(libzeltoc2 libzeltoc-dev zeltoc zeltoc-doc)

skip() { echo "deb test: $*: skipped"; exit 77; }
fail() { echo "deb test: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || skip "not root"
for tool in apt-get dpkg-buildpackage lintian git; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done
for package in "${packages[@]}"; do
  if dpkg-query -W -f '${Status}\n' "$package" 2> /dev/null | grep -q ' installed$'; then
    skip "$package is installed on this machine"
  fi
done

tmp=$(mktemp -d)
installed=no
cleanup() {
  # Never leave the packages behind, whatever failed.
  if [ "$installed" = yes ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=600 \
      "${packages[@]}" > "$tmp/purge.log" 2>&1 || cat "$tmp/purge.log" >&2
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"
}

# The tracked files with their changes, not the build directories beside them.
mkdir "$tmp/src"
# (stash create makes a commit object, which needs a name where git has none configured.)
state=$(git -C "$src" -c user.name="deb test" -c user.email=deb-test@localhost stash create)
git -C "$src" archive "${state:-HEAD}" | tar -x -C "$tmp/src"
(cd "$tmp/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) \
  > "$tmp/build.log" 2>&1 || { tail -n 40 "$tmp/build.log"; fail "dpkg-buildpackage failed"; }
version=$(cd "$tmp/src" && dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
changes=$tmp/zeltoc_${version}_$arch.changes
deb() { ls "$tmp/$1_${version}"_*.deb; }

lintian --allow-root "$changes" > "$tmp/lintian.log" 2>&1 || true
echo "lintian $(basename "$changes"):"
sed 's/^/  /' "$tmp/lintian.log"
! grep -qE '^[EW]: ' "$tmp/lintian.log" || fail "lintian reports errors or warnings"

# What each package holds and says, before anything is installed.
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
[ "$(field libzeltoc2 Multi-Arch)" = same ] || fail "libzeltoc2 is not Multi-Arch: same"
[ "$(field libzeltoc-dev Multi-Arch)" = same ] || fail "libzeltoc-dev is not Multi-Arch: same"
field libzeltoc-dev Depends | grep -qF "libzeltoc2 (= $version)" ||
  fail "libzeltoc-dev does not depend on libzeltoc2 (= $version)"
field zeltoc Depends | grep -qF "libzeltoc2 (>= " || fail "zeltoc does not depend on libzeltoc2"
control=$(dpkg-deb --ctrl-tarfile "$(deb libzeltoc2)" | tar -t)
grep -qx './symbols' <<< "$control" || fail "libzeltoc2 has no symbols file"
grep -qx './shlibs' <<< "$control" || fail "libzeltoc2 has no shlibs file"
for package in "${packages[@]}"; do
  dpkg-deb -c "$(deb "$package")" | awk '{ print substr($6, 2) }' > "$tmp/$package.files"
done
holds() {
  grep -qx "$2" "$tmp/$1.files" || fail "$1 lacks $2"
}
holds libzeltoc2 "/usr/lib/$multiarch/libzeltoc.so.2"
holds libzeltoc-dev "/usr/lib/$multiarch/libzeltoc.so"
holds libzeltoc-dev "/usr/lib/$multiarch/pkgconfig/zeltoc.pc"
holds libzeltoc-dev "/usr/lib/$multiarch/cmake/zeltoc/zeltocConfig.cmake"
holds libzeltoc-dev /usr/include/zeltoc/zeltoc.h
holds zeltoc /usr/bin/zeltoc
holds zeltoc /usr/share/man/man1/zeltoc.1.gz
holds zeltoc /usr/share/man/man5/zeltoc-json.5.gz
holds zeltoc /usr/share/man/man5/zeltoc-files.5.gz
holds zeltoc /usr/share/bash-completion/completions/zeltoc
holds zeltoc /usr/share/zeltoc/schema/plan.schema.json
holds zeltoc-doc /usr/share/doc/zeltoc/html/index.html
holds zeltoc-doc /usr/share/doc/zeltoc/examples/install/linux64/control/PRESENT
# The template units of examples/systemd/, shipped and enabled by no maintainer script.
units=0
for unit in "$tmp"/src/examples/systemd/*@.service "$tmp"/src/examples/systemd/*@.timer; do
  [ -e "$unit" ] || continue
  holds zeltoc "/lib/systemd/system/$(basename "$unit")"
  units=$((units + 1))
done
# Read whole first: grep -q would stop reading, and pipefail would take tar's SIGPIPE.
scripts=$(dpkg-deb --ctrl-tarfile "$(deb zeltoc)" | tar -xO)
! grep -q 'deb-systemd-helper enable' <<< "$scripts" || fail "a maintainer script of zeltoc enables a unit"

installed=yes
debs=()
for package in "${packages[@]}"; do
  debs+=("$(deb "$package")")
done
apt_get install "${debs[@]}" > "$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log"
  fail "apt-get install failed"
}

# The installed tool on the installed examples.
examples=/usr/share/doc/zeltoc/examples
diff <(zeltoc --version) "$tmp/src/tests/cli/expected/version.out" > /dev/null ||
  fail "the installed zeltoc gives another version: $(zeltoc --version)"
output=$(zeltoc levels "$examples/install/linux64") || fail "zeltoc levels failed: $output"
[ "$output" = "GA level:           GA5
Service-pack level: 1
Hot-fix level:      3" ] || fail "zeltoc levels of the installed examples: $output"
output=$(zeltoc plan --media "$examples/media/TOC" --present "$examples/install/linux64/control/PRESENT" \
  Assembly.prd 2> /dev/null) || fail "zeltoc plan failed: $output"
grep -qx 'Total: 10486160 bytes' <<< "$output" || fail "zeltoc plan of the installed examples: $output"
output=$(ZELReffilesPath=$examples/reffiles zeltoc check "$examples/install/linux64") ||
  fail "zeltoc check of the installed examples found problems: $output"
[ "$(tail -n 1 <<< "$output")" = "Result: no problem found" ] || fail "zeltoc check: $output"
if command -v man > /dev/null; then
  [ "$(man -w zeltoc)" = /usr/share/man/man1/zeltoc.1.gz ] || fail "man zeltoc is not found"
  [ "$(man -w 5 zeltoc-json)" = /usr/share/man/man5/zeltoc-json.5.gz ] ||
    fail "man 5 zeltoc-json is not found"
fi
bash -c 'source /usr/share/bash-completion/completions/zeltoc && complete -p zeltoc' \
  > /dev/null || fail "the installed completion does not complete zeltoc"
if find /etc/systemd -name 'zeltoc*' | grep -q .; then
  fail "a zeltoc unit is enabled: $(find /etc/systemd -name 'zeltoc*')"
fi

# Outside programs against the installed development package, found where the system looks.
consumer=$tmp/src/tests/cli/package_consumer
# shellcheck source=package_consumer/run_consumers.sh
source "$consumer/run_consumers.sh"
pc_flags=$(pkg-config --cflags --libs zeltoc | xargs)
[ "$pc_flags" = -lzeltoc ] || fail "pkg-config --cflags --libs zeltoc gives '$pc_flags'"
mkdir "$tmp/pc" "$tmp/run"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror "$consumer/consumer.cpp" $(pkg-config --cflags --libs zeltoc) \
  -o "$tmp/pc/consumer" || fail "the C++ build with pkg-config failed"
# shellcheck disable=SC2046
cc -std=c99 -pedantic-errors -Wall -Wextra -Werror "$consumer/consumer_c.c" \
  $(pkg-config --cflags --libs zeltoc) -o "$tmp/pc/consumer_c" || fail "the C build with pkg-config failed"
run_consumers "$tmp/pc/consumer" "$tmp/pc/consumer_c" "$tmp/run" "$examples"
cmake -S "$consumer" -B "$tmp/cmake" > "$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; fail "configuring with find_package(zeltoc) failed"; }
cmake --build "$tmp/cmake" > "$tmp/cmake-build.log" 2>&1 ||
  { cat "$tmp/cmake-build.log"; fail "the build with find_package(zeltoc) failed"; }
run_consumers "$tmp/cmake/consumer" "$tmp/cmake/consumer_c" "$tmp/run" "$examples"

# Purged, nothing of theirs is left: no file, no link, no directory of their own.
cat "$tmp"/*.files | LC_ALL=C sort -u > "$tmp/all.files"
apt_get purge "${packages[@]}" > "$tmp/purge.log" 2>&1 || {
  cat "$tmp/purge.log"
  fail "apt-get purge failed"
}
installed=no
left=()
while IFS= read -r path; do
  [ -n "$path" ] && [ "$path" != / ] || continue
  if [ -L "$path" ] || [ -f "$path" ]; then
    left+=("$path")
  fi
done < "$tmp/all.files"
for dir in /usr/include/zeltoc "/usr/lib/$multiarch/cmake/zeltoc" /usr/share/zeltoc \
  /usr/share/doc/zeltoc /usr/share/doc/libzeltoc2 /usr/share/doc/libzeltoc-dev \
  /usr/share/doc/zeltoc-doc; do
  [ ! -e "$dir" ] || left+=("$dir")
done
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
for package in "${packages[@]}"; do
  if dpkg-query -W -f '${Status}\n' "$package" 2> /dev/null | grep -qv 'not-installed$'; then
    fail "$package is still known to dpkg: $(dpkg-query -W -f '${Status}' "$package")"
  fi
done
echo "deb test: built, lintian-clean, installed, used ($units template units), purged: ok"
