#!/usr/bin/env bash
# The end-to-end roads on a real X server: starts Xvfb (on the display of
# PYX_XVFB_DISPLAY, else a free one of its own) with the openbox window manager, runs the
# XServerRoads cases of the end-to-end test program against it (PYX_XSERVER_FILTER
# narrows them, as a gtest filter) and stops both.
set -u
bin="$1"
for tool in Xvfb openbox xdotool xprop import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
tmp="$(mktemp -d)"
xvfb=""; wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
# Whether the Xvfb started here is the server listening on the display: a
# server of another run on the same number (whose lock file went missing)
# would answer the checks and take the keys meant for this run.
ours() {
  command -v ss >/dev/null || return 0
  ss -xlp 2>/dev/null | grep "X11-unix/X${display#:} " | grep -q "pid=$xvfb,"
}
# Starts Xvfb and waits until it answers as the server of its display; true
# when it does. Without PYX_XVFB_DISPLAY the number is drawn from a range
# the first free numbers of other runs do not reach.
start_xvfb() {
  if [ -n "${PYX_XVFB_DISPLAY:-}" ]; then
    display="$PYX_XVFB_DISPLAY"
  else
    local n=$(( 100 + RANDOM % 800 ))
    display=":$n"
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then return 1; fi
  fi
  # -noreset: the server would reset when its last client leaves (the check
  # below is one), and a client that connects meanwhile, as openbox does
  # right after it, is refused.
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    kill -0 "$xvfb" 2>/dev/null || return 1
    ours && DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# The tables need the window manager's activation and stacking: they start
# once openbox has taken the display (its check window on the root, named
# by openbox), and not at all when it ended.
wm_ready() {
  local id
  id=$(DISPLAY="$display" xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*' | head -1)
  [ -n "$id" ] && DISPLAY="$display" xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null | grep -qi openbox
}
start_wm() {
  DISPLAY="$display" openbox >"$tmp/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 600); do
    wm_ready && return 0
    kill -0 "$wm" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop_both() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  wm=""; xvfb=""
}
# A number taken meanwhile by another server makes this one end at once, and
# a further try draws another; a window manager that could not open the
# display gets a new server.
ready=""
for _ in 1 2 3; do
  started=""
  for _ in $(seq 10); do
    if start_xvfb; then started=1; break; fi
    stop_both
    sleep 0.2
  done
  if [ -z "$started" ]; then
    echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1
  fi
  if start_wm; then ready=1; break; fi
  echo "openbox did not take the display $display:"; cat "$tmp/openbox.log"
  echo "(the server's log:)"; cat "$tmp/xvfb.log"
  stop_both
done
[ -n "$ready" ] || exit 1
PYX_XSERVER_DISPLAY="$display" "$bin" --gtest_filter="${PYX_XSERVER_FILTER:-XServerRoads.*}"
