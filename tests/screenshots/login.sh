#!/usr/bin/env bash
# Screenshots of the login dialog over a fresh pyxsetup data directory, drawn
# on a virtual X display: <build>/screenshots/login.png (id typed, a few
# password characters), login_refused.png (after a wrong password) and
# login_screen.png (the whole screen).
#   tests/screenshots/login.sh [build-directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target login_sample pyxsetup
out="$build/screenshots"
mkdir -p "$out"
data=$(mktemp -d "${TMPDIR:-/tmp}/pyxlogin.XXXXXX")
trap 'rm -rf "$data"' EXIT
# A throw-away password: the directory lives only for this script.
PYX_SUPV_PASSWORD="$(head -c 12 /dev/urandom | base64)" "$build/tools/pyxsetup" "$data" >/dev/null
rm -f "$out/login.png" "$out/login_refused.png" "$out/login_screen.png"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 800x500x24" \
  "$build/tests/screenshots/login_sample" "$data" --shot "$out/login.png" --refused "$out/login_refused.png" \
  --screen "$out/login_screen.png"
echo "$out/login.png"
echo "$out/login_refused.png"
echo "$out/login_screen.png"
