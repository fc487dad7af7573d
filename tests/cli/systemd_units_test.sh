#!/usr/bin/env bash
# The shipped systemd units: a template service and timer whose instance is an installation
# directory escaped with systemd-escape --path, the service confined to what the check needs
# (systemd-analyze security's exposure at most 2.5), and, when the suite runs as root, its
# command run with only the capability the unit leaves it, over a tree that another user owns
# and nobody else may read.
#   systemd_units_test.sh ZELTOC UNIT_DIR EXAMPLES
# Exits 77 (skipped) when systemd-analyze or systemd-escape is missing.
set -euo pipefail
zeltoc=$1 units=$2 examples=$3
for tool in systemd-analyze systemd-escape; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
status=0
problem() { echo "systemd units: $*" >&2; status=1; }
service=$units/zeltoc-check@.service
timer=$units/zeltoc-check@.timer
for unit in "$service" "$timer"; do
  [ -f "$unit" ] || { echo "systemd units: $unit is missing" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
install_dir=/opt/zeltoc/linux64
instance=$(systemd-escape --path "$install_dir")
[ "$instance" = opt-zeltoc-linux64 ] || problem "systemd-escape --path gave $instance"
cp "$service" "$timer" "$scratch/"
ln -s zeltoc-check@.service "$scratch/zeltoc-check@$instance.service"

# One setting a key: the last line that sets it (the filter's lines add up, the rest do not
# occur twice here).
setting() { sed -n "s/^$1=//p" "$service" | tail -n 1; }
# ExecStart with its continuation lines joined.
exec_start=$(sed -n '/^ExecStart=/,/[^\\]$/p' "$service" | sed 's/\\$//' | tr -s ' \n' '  ' |
  sed 's/^ExecStart=//; s/ *$//')
expected_exec="/usr/bin/zeltoc check --jobs 2 --metrics /var/lib/prometheus/node-exporter/zeltoc-%i.prom /%I"
[ "$exec_start" = "$expected_exec" ] || problem "ExecStart is \"$exec_start\""
[ "$(setting EnvironmentFile)" = "-/etc/zeltoc/%i.conf" ] ||
  problem "EnvironmentFile is \"$(setting EnvironmentFile)\""
[ "$(setting ReadWritePaths)" = /var/lib/prometheus/node-exporter ] ||
  problem "ReadWritePaths is \"$(setting ReadWritePaths)\", not the metrics file's directory"
[ "$(setting CapabilityBoundingSet)" = CAP_DAC_READ_SEARCH ] ||
  problem "CapabilityBoundingSet is \"$(setting CapabilityBoundingSet)\""
# Both ship disabled: the service has nothing to enable, the timer is enabled by hand.
grep -q '^\[Install\]' "$service" && problem "the service has an [Install] section"
grep -qx 'WantedBy=timers.target' "$timer" || problem "the timer is not wanted by timers.target"

# The exposure, for an instance as systemctl would start it; a setting systemd cannot parse
# is told on standard error.
if ! report=$(systemd-analyze security --offline=true --threshold=25 \
  "$scratch/zeltoc-check@$instance.service" 2> "$scratch/err"); then
  problem "exposure above 2.5:
$(printf '%s\n' "$report" | grep -v '^✓')"
fi
[ -s "$scratch/err" ] && problem "systemd-analyze: $(cat "$scratch/err")"
printf '%s\n' "$report" | grep 'Overall exposure level' || problem "no exposure level in the report"

# The command as the unit runs it: root's user id with CAP_DAC_READ_SEARCH alone reads an
# installation that only another user may read and writes the metrics file into a root-owned
# directory.
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv > /dev/null; then
  echo "the confined run needs root and setpriv: skipped"
else
  tree=$scratch/tree
  mkdir -p "$tree" "$scratch/collector"
  chmod 755 "$scratch" "$scratch/collector"
  cp -r "$examples/install/linux64" "$tree/"
  chown -R nobody "$tree/linux64"
  chmod -R go-rwx,u-w "$tree/linux64"
  chmod 700 "$tree"
  chown nobody "$tree"
  metrics=$scratch/collector/zeltoc-$(systemd-escape --path "$tree/linux64").prom
  set +e
  (umask "$(setting UMask)" &&
    ZELReffilesPath=$examples/reffiles setpriv --inh-caps=-all --bounding-set=-all,+dac_read_search \
      --no-new-privs "$zeltoc" check --jobs 2 --metrics "$metrics" "$tree/linux64") \
    > "$scratch/out" 2>&1
  code=$?
  set -e
  [ "$code" -eq 0 ] || problem "the confined check exited with $code: $(cat "$scratch/out")"
  grep -q '^zeltoc_check_result{.*result="ok"} 1$' "$metrics" 2> /dev/null ||
    problem "the confined check wrote no metrics saying ok"
  # The collector reads it as another user.
  setpriv --reuid=nobody --regid=nogroup --clear-groups cat "$metrics" > /dev/null 2>&1 ||
    problem "the metrics file cannot be read by another user: $(stat -c %A "$metrics" 2>&1)"
  # Nothing it could not do without the capability: the same run without it reads nothing.
  set +e
  setpriv --inh-caps=-all --bounding-set=-all --no-new-privs "$zeltoc" check "$tree/linux64" \
    > /dev/null 2>&1
  code=$?
  set -e
  [ "$code" -eq 2 ] || problem "without CAP_DAC_READ_SEARCH the check exited with $code, not 2"
fi
exit $status
