#!/usr/bin/env bash
# Each layer compiles against its own headers and those below it, never a
# header of a layer above. Arguments: the C++ compiler, then pairs of
# (layer, file listing that layer's include flags).
set -u
compiler=$1; shift
declare -A flags
while (($#)); do flags[$1]=$(tr ';' '\n' < "$2" | sed -n 's/^./-I&/p' | tr '\n' ' '); shift 2; done

probe=$(mktemp --suffix=.cpp)
trap 'rm -f "$probe"' EXIT
failures=0
# layer | header | whether it may include it
while IFS='|' read -r layer header allowed; do
  printf '#include "%s"\n' "$header" > "$probe"
  if "$compiler" -std=c++20 -fsyntax-only ${flags[$layer]} "$probe" 2>/dev/null; then got=yes; else got=no; fi
  if [ "$got" != "$allowed" ]; then
    echo "FAIL: $layer including $header: compiled=$got, expected $allowed"
    failures=$((failures + 1))
  fi
done <<'TABLE'
link|link/modbus.h|yes
link|link/line_backend.h|yes
ornactl|link/line_address.h|yes
simulator|link/telnet_codec.h|yes
link|image/switch_image.h|no
link|ui/window.h|no
image|image/register_decoder.h|yes
image|link/modbus.h|yes
image|ui/window.h|no
image|session/app_context.h|no
config_file|config_file/config_file_io.h|yes
config_file|main_window/main_dialog.h|no
dialogs|dialogs/settings_dialog.h|yes
dialogs|session/app_context.h|yes
dialogs|main_window/main_dialog.h|no
dialogs|tests/support/ui_sim/sim_host.h|no
link|tests/support/memory_line/memory_serial_backend.h|no
settings|settings/settings_table.h|yes
settings|ui/window.h|no
ornactl|config_file/config_file_io.h|yes
ornactl|ui/window.h|no
ornactl|session/app_context.h|no
ornactl|dialogs/settings_dialog.h|no
main_window|main_window/main_dialog.h|yes
main_window|ui/qt/qt_host.h|no
ui|ui/window.h|yes
ui|image/switch_image.h|no
ui|link/modbus.h|no
resources|resources/dialog_templates.h|yes
resources|ui/dialog_template.h|yes
resources|session/app_context.h|no
resources|ui/qt/qt_host.h|no
session|session/app_context.h|yes
session|session/poll_state.h|yes
session|resources/status_indicators.h|yes
image|resources/status_indicators.h|no
link|session/poll_state.h|no
session|dialogs/settings_dialog.h|no
session|config_file/config_file_io.h|no
diagnostics|diagnostics/signal_strength_dialog.h|yes
diagnostics|dialogs/settings_dialog.h|no
diagnostics|main_window/main_dialog.h|no
simulator|simulator/rtu_slave.h|yes
simulator|link/modbus.h|yes
simulator|image/switch_image.h|no
simulator|ui/window.h|no
child_programs|tests/support/child_programs/child_programs.h|yes
child_programs|link/modbus.h|no
modbus_slave|tests/support/modbus_slave/libmodbus_slave.h|yes
modbus_slave|tests/support/line_filter/line_filter.h|yes
line_filter|tests/support/line_filter/line_filter.h|yes
line_filter|tests/support/modbus_slave/libmodbus_slave.h|no
line_filter|link/crc16.h|no
modbus_slave|link/crc16.h|no
modbus_slave|simulator/register_map.h|no
ornactl|tests/support/child_programs/child_programs.h|no
ornactl|simulator/rtu_slave.h|no
exporter_lib|orna_exporter/exporter_service.h|yes
exporter_lib|image/register_decoder.h|yes
exporter_lib|settings/settings_table.h|yes
exporter_lib|ornactl/switch_line.h|no
exporter_lib|simulator/rtu_slave.h|no
exporter_lib|ui/window.h|no
TABLE
echo "$failures failed"
exit $((failures > 0))
