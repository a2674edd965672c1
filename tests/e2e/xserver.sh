#!/usr/bin/env bash
# The end-to-end roads on a real X server: starts Xvfb (on the display of
# PYX_XVFB_DISPLAY, else a free one) with the openbox window manager, runs the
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
# Starts Xvfb and waits until it answers; true when it does.
start_xvfb() {
  : >"$tmp/display"
  if [ -n "${PYX_XVFB_DISPLAY:-}" ]; then
    display="$PYX_XVFB_DISPLAY"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    xvfb=$!
  else
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
    display=":$(head -1 "$tmp/display" 2>/dev/null)"
  fi
  for _ in $(seq 100); do
    kill -0 "$xvfb" 2>/dev/null || return 1
    DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# Servers started side by side can meet on one display number: the one that
# loses ends at once, and a second try finds another number.
started=""
for _ in 1 2 3; do
  if start_xvfb; then started=1; break; fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=""
  sleep 0.5
done
if [ -z "$started" ]; then
  echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1
fi
DISPLAY="$display" openbox >"$tmp/openbox.log" 2>&1 &
wm=$!
# The tables need the window manager's activation and stacking: they start
# once openbox has taken the display (its check window on the root, named
# by openbox), and not at all when it ended.
wm_ready() {
  local id
  id=$(DISPLAY="$display" xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*' | head -1)
  [ -n "$id" ] && DISPLAY="$display" xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null | grep -qi openbox
}
ready=""
for _ in $(seq 600); do
  if wm_ready; then ready=1; break; fi
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "openbox did not take the display $display:"; cat "$tmp/openbox.log"; exit 1
fi
PYX_XSERVER_DISPLAY="$display" "$bin" --gtest_filter="${PYX_XSERVER_FILTER:-XServerRoads.*}"
