# shellcheck shell=bash
# A private X server with a window manager, for tests and scripts that run
# the real window program on a real display. Source it, then:
#
#   x_session_start 1920x1080 [FRAMEBUFFER_DIR]   # Xvfb + openbox; sets DISPLAY
#   id=$(x_wait_window 'Traffic')                # a window by its exact title
#   read -r x y w h < <(x_frame "$id")           # its frame on the screen
#   x_session_stop                               # also done on exit
#
# Xvfb picks a free display itself (-displayfd), so several sessions can run
# side by side. Every wait is a bounded poll; a timeout returns non-zero.
# With FRAMEBUFFER_DIR, Xvfb keeps the screen there as an XWD file
# (Xvfb_screen0), which scripts/make_screenshots.sh crops windows from.

x_session_tools_missing() {
  local tool absent=()
  for tool in Xvfb openbox xdotool xwininfo xprop wmctrl; do
    command -v "$tool" >/dev/null || absent+=("$tool")
  done
  echo "${absent[*]}"
}

x_session_pids=()
x_session_scratch=

x_session_stop() {
  local pid
  for pid in "${x_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${x_session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  x_session_pids=()
  [ -n "$x_session_scratch" ] && rm -rf "$x_session_scratch"
  x_session_scratch=
}

# Runs a command every tenth of a second until it succeeds, for at most
# SECONDS (by the clock: a slow command does not stretch the bound).
x_poll() {
  local deadline=$((SECONDS + $1 + 1))
  shift
  while ((SECONDS < deadline)); do
    "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

x_session_start() {
  local size=$1 fbdir=${2:-}
  x_session_scratch=$(mktemp -d)
  trap x_session_stop EXIT
  local args=(-displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset)
  [ -n "$fbdir" ] && args+=(-fbdir "$fbdir")
  Xvfb "${args[@]}" 3>"$x_session_scratch/display" 2>"$x_session_scratch/xvfb.log" &
  x_session_pids+=($!)
  if ! x_poll 10 test -s "$x_session_scratch/display"; then
    echo "Xvfb did not start:" >&2
    cat "$x_session_scratch/xvfb.log" >&2
    return 1
  fi
  DISPLAY=:$(tr -d '\n' <"$x_session_scratch/display")
  export DISPLAY
  openbox --sm-disable >"$x_session_scratch/openbox.log" 2>&1 &
  x_session_pids+=($!)
  if ! x_poll 10 wmctrl -m >/dev/null; then
    echo "openbox did not take the display $DISPLAY:" >&2
    cat "$x_session_scratch/openbox.log" >&2
    return 1
  fi
}

# The id of the visible window whose title is exactly TITLE, once it is
# mapped and the window manager has framed it.
x_wait_window() {
  local title=$1 seconds=${2:-15}
  if ! x_poll "$seconds" x_find_framed "$title"; then
    echo "no window \"$title\" within $seconds s" >&2
    return 1
  fi
  echo "$x_found"
}

# Sets x_found to a visible window titled TITLE (a regular expression) that
# the window manager has framed; fails when there is none yet.
x_find_framed() {
  x_found=$(xdotool search --onlyvisible --name "^$1\$" | head -n 1)
  [ -n "$x_found" ] && xprop -id "$x_found" _NET_FRAME_EXTENTS | grep -q '='
}

# "x y width height" of a window's frame (its title bar and borders included).
x_frame() {
  local id=$1 x y w h left right top bottom
  read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')
  eval "$(xwininfo -id "$id" | awk -F: '
    /Absolute upper-left X/ {print "x=" $2+0}
    /Absolute upper-left Y/ {print "y=" $2+0}
    /^ *Width/ {print "w=" $2+0}
    /^ *Height/ {print "h=" $2+0}')"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
