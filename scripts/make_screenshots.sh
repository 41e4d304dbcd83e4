#!/usr/bin/env bash
# Makes the README's screenshots with the real program: orna-configurator
# connected to the simulated switch on a private X server (Xvfb) under
# openbox; each window is cut out of the screen with its frame.
#
#   scripts/make_screenshots.sh [BUILD_DIR]     # default: build
#
# Writes docs/screenshots/main-window.png (connected: the status line names
# the device, model, firmware and unit), port-parameters.png (a settings
# dialog) and traffic.png (View > Traffic). Needs a built orna-configurator
# and orna-switch-sim, Xvfb, openbox and the X tools (scripts/setup.sh
# installs them).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
program=$build/bin/orna-configurator
out=$top/docs/screenshots
[ -x "$program" ] || { echo "no $program: build it first (ninja -C $build orna-configurator orna-switch-sim)" >&2; exit 1; }

# shellcheck source-path=SCRIPTDIR/..
source "$top/tests/support/x_session.sh"
missing=$(x_session_tools_missing)
[ -z "$missing" ] || { echo "not installed: $missing (scripts/setup.sh installs them)" >&2; exit 1; }

screen=$(mktemp -d)
x_session_start 1920x1080 "$screen"
trap 'x_session_stop; rm -rf "$screen"' EXIT
export QT_QPA_PLATFORM=xcb HOME=$x_session_scratch XDG_CONFIG_HOME=$x_session_scratch/config
mkdir -p "$out"

# snap WINDOW_ID NAME: the window with its frame, as docs/screenshots/NAME.png.
snap() {
  local x y w h
  read -r x y w h < <(x_frame "$1")
  # Let the last repaint reach the screen.
  sleep 0.5
  python3 "$top/scripts/xwd_crop.py" "$screen/Xvfb_screen0" "$x" "$y" "$w" "$h" "$out/$2.png"
  echo "$out/$2.png: ${w}x$h"
}

"$program" --simulate --connect >"$x_session_scratch/program.log" 2>&1 &
pid=$!
x_session_pids+=("$pid")
main=$(x_wait_window 'ORNA Configurator - .*') || { cat "$x_session_scratch/program.log" >&2; exit 1; }
xdotool windowmove "$main" 20 20
xdotool mousemove 1919 1079  # the pointer out of the pictures
# The initial read fills the lamps, faults and trunk groups.
sleep 4
snap "$main" main-window

# View > Traffic, with a few seconds of polls in it.
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+t
traffic=$(x_wait_window 'Traffic')
sleep 3
snap "$traffic" traffic

# A settings dialog: Setup > Port Parameters, opened between two polls; on top of
# the others, so its picture shows it alone.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+e Return
dialog=$(x_wait_window 'Port Parameters')
snap "$dialog" port-parameters
xdotool windowactivate --sync "$dialog" key --clearmodifiers Escape

