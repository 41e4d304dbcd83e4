#!/usr/bin/env bash
# The Traffic window as a window manager places it: the real program on a
# private X server (Xvfb, 1920x1080) under openbox, connected to the
# simulated switch; View > Traffic opened with its key, Ctrl+T. Its frame
# must lie wholly on the screen and beside the main window, not over it:
# right of it where there is room, left of it when the main window sits at
# the right edge.
#
#   traffic_placement_x11.sh ORNA_CONFIGURATOR
#
# Exits 77 (skipped) when Xvfb, openbox or the X tools are not installed.
set -euo pipefail

program=$1
# shellcheck source-path=SCRIPTDIR/..
source "$(dirname "$0")/../support/x_session.sh"
missing=$(x_session_tools_missing)
if [ -n "$missing" ]; then
  echo "skipped: not installed: $missing (scripts/setup.sh installs them)"
  exit 77
fi

screen_width=1920
screen_height=1080
x_session_start "${screen_width}x${screen_height}"
# The real display, and settings kept out of the user's own.
export QT_QPA_PLATFORM=xcb HOME=$x_session_scratch XDG_CONFIG_HOME=$x_session_scratch/config

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

frame_left_is_not() {
  local x
  read -r x _ < <(x_frame "$1")
  [ "$x" -ne "$2" ]
}

# place_case NAME [at-right-edge]: starts the program, moves its main
# window's frame against the right edge when asked, opens Traffic and checks
# where it lands. Sets traffic_x, traffic_right, main_x and main_width for
# the caller (traffic_x is -1 when no Traffic window came).
place_case() {
  local name=$1 edge=${2:-} log=$x_session_scratch/$1.log left
  echo "--- $name"
  traffic_x=-1 traffic_right=-1 main_x=0 main_width=0
  "$program" --simulate --connect >"$log" 2>&1 &
  local pid=$!
  local main traffic
  if ! main=$(x_wait_window 'ORNA Configurator - .*'); then
    cat "$log" >&2
    fail "$name: the main window did not come up connected"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return
  fi
  local main_y main_height
  read -r main_x main_y main_width main_height < <(x_frame "$main")
  if [ -n "$edge" ]; then
    left=$((screen_width - main_width - 10))
    xdotool windowmove "$main" "$left" "$main_y"
    x_poll 5 frame_left_is_not "$main" "$main_x" || fail "$name: the main window did not move"
    read -r main_x main_y main_width main_height < <(x_frame "$main")
  fi
  # A person opens Traffic a moment after the window came up, not in the
  # same millisecond: by then the program has heard from the window manager
  # how large the frame is. Opened before that, the program does not know
  # the frame yet and may place the window a frame's width off.
  sleep 1
  xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+t
  if traffic=$(x_wait_window 'Traffic'); then
    local traffic_y traffic_width traffic_height
    read -r traffic_x traffic_y traffic_width traffic_height < <(x_frame "$traffic")
    echo "main frame $main_x,$main_y ${main_width}x$main_height;" \
      "Traffic frame $traffic_x,$traffic_y ${traffic_width}x$traffic_height"
    if [ "$traffic_x" -lt 0 ] || [ "$traffic_y" -lt 0 ] \
      || [ $((traffic_x + traffic_width)) -gt "$screen_width" ] \
      || [ $((traffic_y + traffic_height)) -gt "$screen_height" ]; then
      fail "$name: the Traffic window is not wholly on the screen"
    fi
    if [ "$traffic_x" -lt $((main_x + main_width)) ] && [ "$main_x" -lt $((traffic_x + traffic_width)) ] \
      && [ "$traffic_y" -lt $((main_y + main_height)) ] && [ "$main_y" -lt $((traffic_y + traffic_height)) ]; then
      fail "$name: the Traffic window covers the main window"
    fi
    traffic_right=$((traffic_x + traffic_width))
  else
    cat "$log" >&2
    fail "$name: Ctrl+T opened no Traffic window"
    traffic_x=-1
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Where the window manager puts it: room on the right.
place_case "room on the right"
[ "$traffic_x" -lt 0 ] || [ "$traffic_x" -ge $((main_x + main_width)) ] \
  || fail "room on the right: the Traffic window is not right of the main window"

# The main window against the right edge: Traffic goes to its left.
place_case "main window at the right edge" at-right-edge
[ $((main_x + main_width)) -gt $((screen_width - 40)) ] \
  || fail "the main window did not reach the right edge (frame at $main_x, $main_width wide)"
[ "$traffic_x" -lt 0 ] || [ "$traffic_right" -le "$main_x" ] \
  || fail "main window at the right edge: the Traffic window is not left of it"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the Traffic window is placed beside the main window, on the screen"
