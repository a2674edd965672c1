#!/usr/bin/env bash
# The Debian package as a user gets it: built by cpack from the build tree,
# unpacked into a scratch root (dpkg-deb -x), the data directory made by the
# installed pyxsetup, and the program started by its desktop entry's command
# on the offscreen platform, without PYX_RESOURCES: the login dialog must come
# up with its texts read from the installed resources.
set -euo pipefail
build="$1"
tmp=$(mktemp -d)
pid=""
cleanup() {
  local status=$?
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack did not build the package"; }
deb=$(ls "$tmp"/pkg/pyx32_*.deb)
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the package does not declare Qt as a dependency"
dpkg-deb -f "$deb" Depends | grep -q qt6-qpa-plugins || fail "the package does not declare Qt's platform plugins"
dpkg-deb -x "$deb" "$tmp/root"

usr="$tmp/root/usr"
desktop="$usr/share/applications/pyx32.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
icon=$(sed -n 's/^Icon=//p' "$desktop")
ls "$usr"/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 || fail "the desktop entry's icon $icon is not installed"
for tool in PYX32 pyxsetup pyxgen pyxmove pyxterm pyx32; do
  [ -x "$usr/bin/$tool" ] || fail "$tool is not on the PATH of the installation"
done

# Nothing of the build tree may help the installed programs find their files.
unset PYX_RESOURCES
export PATH="$usr/bin:$PATH" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config"
export PYX_REGISTRY_MACHINE_DIR="$tmp/machine" LC_ALL=C.UTF-8
mkdir -p "$HOME" "$PYX_REGISTRY_MACHINE_DIR"
PYX_SUPV_PASSWORD=package-test-1 pyxsetup "$tmp/data/" >"$tmp/setup.log" 2>&1 ||
  { cat "$tmp/setup.log"; fail "the installed pyxsetup did not make a data directory"; }
[ -f "$tmp/data/PYX.DBF" ] || fail "pyxsetup made no tables"
grep -q "PRJBER" "$tmp/data"/QVI.* || fail "pyxsetup did not store the shipped definitions"

# The desktop entry's command, as the desktop runs it, in the data directory
# the installation is told of.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
( cd "$tmp/home" && PYX32_DATA="$tmp/data" QT_QPA_PLATFORM=offscreen PYX_READY_FD=3 \
    PYX_FOCUS_PROBE="$tmp/focus" exec $exec_line 3>"$tmp/ready" ) >"$tmp/program.log" 2>&1 &
pid=$!
while kill -0 "$pid" 2>/dev/null && ! grep -q login "$tmp/ready" 2>/dev/null; do
  sleep 0.2
done
grep -q login "$tmp/ready" 2>/dev/null || { cat "$tmp/program.log"; fail "the installed program ended before its login dialog"; }
grep -q "Benutzername" "$tmp/focus" ||
  { cat "$tmp/focus" "$tmp/program.log"; fail "the login dialog has no texts: the installed language files were not found"; }
echo "package $(basename "$deb"): installed, set up and started"
