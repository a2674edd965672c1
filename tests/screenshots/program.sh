#!/usr/bin/env bash
# The real program as `make demo` starts it, on a virtual X display: a fresh
# pyxsetup data directory, the login driven with xdotool, then the main
# window and its first menu. Writes <build>/screenshots/program_login.png,
# program_main.png and program_menu.png, and ends the program through
# "Beenden"; fails when the program does not end with status 0.
#   tests/screenshots/program.sh [build-directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target PYX32 pyxsetup
out="$build/screenshots"
mkdir -p "$out"
data=$(mktemp -d "${TMPDIR:-/tmp}/pyxprogram.XXXXXX")
pw="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10)"
PYX_SUPV_PASSWORD="$pw" "$build/tools/pyxsetup" "$data" >/dev/null

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x700x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$data"' EXIT
export DISPLAY="$display"
sleep 1

(cd "$data" && exec "$build/src/main/PYX32") &
program=$!
# Wait for the login dialog.
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "." >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1
import -window root "$out/program_login.png"
# The four-character id moves on to the password field by itself.
xdotool type --delay 40 "SUPV"
xdotool type --delay 40 "$pw"
xdotool key Return
sleep 3
import -window root "$out/program_main.png"
# The first menu, then its last entry "Beenden".
geo=$(xdotool search --onlyvisible --name "P:Y:X" | head -1)
eval "$(xdotool getwindowgeometry --shell "$geo")"
xdotool mousemove $((X + 40)) $((Y + 8)) click 1
sleep 1
import -window root "$out/program_menu.png"
xdotool key Up Return
status=0
wait "$program" || status=$?
echo "$out/program_login.png"
echo "$out/program_main.png"
echo "$out/program_menu.png"
echo "program ended with status $status"
exit "$status"
