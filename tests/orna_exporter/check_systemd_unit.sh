#!/usr/bin/env bash
# The shipped service unit as systemd reads it: `systemd-analyze verify`
# with no complaint, the program pointed at the one built here. Exits 77
# (skipped) where systemd-analyze is not there.
#
#   check_systemd_unit.sh UNIT_FILE PROGRAM
set -euo pipefail
unit=$1
program=$2
command -v systemd-analyze >/dev/null || { echo "systemd-analyze missing: not checked"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
grep -q '^ExecStart=/usr/bin/orna_exporter ' "$unit" || { echo "FAIL: ExecStart does not run /usr/bin/orna_exporter"; exit 1; }
for setting in DynamicUser=yes SupplementaryGroups=dialout NoNewPrivileges=yes ProtectSystem=strict \
               ProtectHome=yes 'CapabilityBoundingSet=' 'ExecReload=/bin/kill -HUP $MAINPID'; do
  grep -qxF "$setting" "$unit" || { echo "FAIL: the unit lacks $setting"; exit 1; }
done
sed "s|^ExecStart=/usr/bin/orna_exporter |ExecStart=$program |" "$unit" > "$scratch/orna_exporter.service"
if ! output=$(systemd-analyze verify --man=no "$scratch/orna_exporter.service" 2>&1) || [ -n "$output" ]; then
  echo "FAIL: systemd-analyze verify: $output"
  exit 1
fi
echo "unit verified"
