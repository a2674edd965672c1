#!/usr/bin/env bash
# The Debian package as a user gets it: made by make package, which packs
# it from the build tree (its install rules take the programs, not the
# tests; here the build type is the tree's own), checked by Debian's
# own tools (lintian on the .deb, desktop-file-validate on its desktop entry,
# apt's simulated install for its dependencies), unpacked into a scratch root
# (dpkg-deb -x), the data directory made by the installed pyxsetup, and the
# program started by its desktop entry's command on the offscreen platform,
# without PYX_RESOURCES: the login dialog must come up with its texts read
# from the installed resources. Started by the same command where no data
# directory is named, the launcher must make nothing and say how to name one,
# on standard error and, on a display, in a window.
set -euo pipefail
build="$1"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
pid=""
xvfb=""
cleanup() {
  local status=$?
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb apt-get lintian desktop-file-validate Xvfb xdotool xprop xmessage; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
make -C "$source_dir" package BUILD="$(cd "$build" && pwd)" BUILD_TYPE="${build_type:-Release}" \
  PACKAGE_DIR="$tmp/pkg" >"$tmp/package.log" 2>&1 ||
  { tail -50 "$tmp/package.log"; fail "make package did not build the package"; }
deb=$(ls "$tmp"/pkg/pyx32_*.deb)
# Whole outputs into files: grep -q ends at its first match, and the writer
# it leaves would fail the pipe.
dpkg-deb -f "$deb" Depends >"$tmp/depends"
grep -q libqt6widgets6 "$tmp/depends" || fail "the package does not declare Qt as a dependency"
grep -q qt6-qpa-plugins "$tmp/depends" || fail "the package does not declare Qt's platform plugins"
grep -q x11-utils "$tmp/depends" || fail "the package does not declare the launcher's xmessage"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/contents"
# apt finds every package it depends on (a simulation: nothing is installed).
apt-get install -s -q "$deb" >"$tmp/apt.log" 2>&1 && grep -q '^Inst pyx32 ' "$tmp/apt.log" ||
  { cat "$tmp/apt.log"; fail "apt cannot install the package"; }

# Debian's checks: not one error or warning, and no override that hides one.
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>"$tmp/lintian.err" ||
  { cat "$tmp/lintian.log" "$tmp/lintian.err"; fail "lintian failed on the package"; }
if grep -E '^[EWO]: ' "$tmp/lintian.log"; then fail "lintian reports errors or warnings on the package"; fi
grep -q '^/usr/share/lintian/overrides/' "$tmp/contents" && fail "the package carries lintian overrides"

# The file that names the data directory is there to be written, and a
# conffile, which an upgrade leaves as the workstation wrote it.
grep -qx /etc/pyx32/datadir "$tmp/contents" ||
  fail "the package makes no /etc/pyx32/datadir: the set-up step 'echo /srv/pyx/ > /etc/pyx32/datadir' fails"
dpkg-deb -I "$deb" conffiles >"$tmp/conffiles" 2>/dev/null || :
grep -qx /etc/pyx32/datadir "$tmp/conffiles" || fail "/etc/pyx32/datadir is not a conffile of the package"
for f in /usr/share/doc/pyx32/copyright /usr/share/doc/pyx32/changelog.gz; do
  grep -qx "$f" "$tmp/contents" || fail "the package does not hold $f"
done
# Only the programs go to the program directory: no test or benchmark.
grep '^/usr/lib/pyx32/.' "$tmp/contents" | grep -vxE '/usr/lib/pyx32/(PYX32|pyxsetup|pyxgen|pyxmove|pyxterm|VYK1\.wav|post\.wav)' &&
  fail "the package holds more than the programs in /usr/lib/pyx32"
dpkg-deb -x "$deb" "$tmp/root"

usr="$tmp/root/usr"
desktop="$usr/share/applications/pyx32.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" >"$tmp/desktop.log" 2>&1 || true
[ -s "$tmp/desktop.log" ] && { cat "$tmp/desktop.log"; fail "desktop-file-validate finds faults in the desktop entry"; }
icon=$(sed -n 's/^Icon=//p' "$desktop")
ls "$usr"/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 || fail "the desktop entry's icon $icon is not installed"
for tool in PYX32 pyxsetup pyxgen pyxmove pyxterm pyx32; do
  [ -x "$usr/bin/$tool" ] || fail "$tool is not on the PATH of the installation"
  grep -qx "/usr/share/man/man1/$tool.1.gz" "$tmp/contents" || fail "$tool has no manual page"
done

# The manual pages say what the programs do: every option a tool's usage
# names, and every exit status the program's runs end with.
page() { gzip -dc "$usr/share/man/man1/$1.1.gz" | sed 's/\\-/-/g' >"$tmp/$1.page"; }
for tool in pyxsetup pyxgen pyxmove pyxterm; do
  "$usr/bin/$tool" --help >"$tmp/usage" 2>&1 || fail "$tool --help failed"
  page "$tool"
  for option in $(grep -oE -- '--[a-z][a-z-]*' "$tmp/usage" | sort -u); do
    grep -q -- "$option" "$tmp/$tool.page" || fail "the manual page of $tool lacks its option $option"
  done
done
statuses=$(sed -nE 's/^inline constexpr int kExit[A-Za-z]+ = ([0-9]+);.*/\1/p' "$source_dir/src/records/progend.h" | sort -nu)
[ -n "$statuses" ] || fail "no exit statuses found in src/records/progend.h"
page PYX32
documented=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$tmp/PYX32.page" | sed -n '/^\.TP/{n;s/^\.B //p}' | sort -nu)
[ "$statuses" = "$documented" ] ||
  fail "PYX32(1) documents the exit statuses $(echo $documented), the program has $(echo $statuses)"
# The program's own usage gives the same statuses and the page every
# parameter and option it names (run where it can open no table).
mkdir "$tmp/nowhere"
( cd "$tmp/nowhere" && env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/PYX32" --help ) >"$tmp/usage" 2>&1 ||
  { cat "$tmp/usage"; fail "PYX32 --help failed"; }
[ -z "$(ls -A "$tmp/nowhere")" ] || fail "PYX32 --help made files: $(ls -A "$tmp/nowhere")"
in_usage=$(sed -nE '/^Exit statuses/,$ s/^ +([0-9]+) .*/\1/p' "$tmp/usage" | sort -nu)
[ "$in_usage" = "$documented" ] ||
  fail "PYX32 --help gives the exit statuses $(echo $in_usage), PYX32(1) $(echo $documented)"
page pyx32
for word in $(grep -oE -- '--[a-z][a-z-]*|/IZ|[A-Z][A-Z0-9_]*_[A-Z_]+|[A-Z]+\.[A-Z]{3}|CardLog|/etc/[a-z0-9/]+' "$tmp/usage" | sort -u); do
  grep -q -- "$word" "$tmp/PYX32.page" "$tmp/pyx32.page" || fail "the manual pages lack $word of PYX32 --help"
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

# The desktop entry's command, as the desktop runs it (in the home
# directory), in the data directory the installation is told of.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
( cd "$HOME" && PYX32_DATA="$tmp/data" QT_QPA_PLATFORM=offscreen PYX_READY_FD=3 \
    PYX_FOCUS_PROBE="$tmp/focus" exec $exec_line 3>"$tmp/ready" ) >"$tmp/program.log" 2>&1 &
pid=$!
while kill -0 "$pid" 2>/dev/null && ! grep -q login "$tmp/ready" 2>/dev/null; do
  sleep 0.2
done
grep -q login "$tmp/ready" 2>/dev/null || { cat "$tmp/program.log"; fail "the installed program ended before its login dialog"; }
grep -q "Benutzername" "$tmp/focus" ||
  { cat "$tmp/focus" "$tmp/program.log"; fail "the login dialog has no texts: the installed language files were not found"; }
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

# The data directory named in /etc/pyx32/datadir, as a workstation names it.
# The file is this run's own: /etc is a directory of links to the machine's
# /etc plus the package's pyx32/ in a mount namespace. First as the package
# ships it (it names none: nothing starts), then written by the step the
# manual page gives, then after a comment and a blank line, with blanks
# around the name and the line end of a file written on another system.
if unshare -rm true 2>/dev/null; then
  mkdir -p "$tmp/realetc" "$tmp/etc"
  cp -a "$tmp/root/etc/pyx32" "$tmp/etc/pyx32"
  cat >"$tmp/own-etc.sh" <<'EOF'
real="$1" own="$2"; shift 2
mount --bind /etc "$real" || exit 1
for e in "$real"/* "$real"/.[!.]*; do
  [ -e "$e" ] || [ -L "$e" ] || continue
  [ "${e##*/}" = pyx32 ] || ln -s "$e" "$own/${e##*/}"
done
mount --bind "$own" /etc || exit 1
exec "$@"
EOF
  in_own_etc() { unshare -rm sh "$tmp/own-etc.sh" "$tmp/realetc" "$tmp/etc" "$@"; }
  status=0
  ( cd "$HOME" && unset DISPLAY WAYLAND_DISPLAY PYX32_DATA && in_own_etc $exec_line ) >"$tmp/shipped.out" 2>"$tmp/shipped.err" ||
    status=$?
  [ "$status" -eq 1 ] && grep -q PYX32_DATA "$tmp/shipped.err" ||
    { cat "$tmp/shipped.out" "$tmp/shipped.err"; fail "with the shipped /etc/pyx32/datadir the launcher did not say how to name one"; }
  step=$(sed -n 's|^\.B \(echo .* > /etc/pyx32/datadir\)$|\1|p' "$tmp/pyx32.page")
  [ -n "$step" ] || fail "pyx32(1) gives no step that names the data directory"
  step=${step//\/srv\/pyx\//$tmp/data/}
  in_own_etc sh -c "$step" >"$tmp/step.log" 2>&1 ||
    { cat "$tmp/step.log"; fail "the step of pyx32(1) ($step) fails on the installed package"; }
  starts_where_named() {
    : >"$tmp/ready"
    ( cd "$HOME" && QT_QPA_PLATFORM=offscreen PYX_READY_FD=3 exec unshare -rm sh "$tmp/own-etc.sh" "$tmp/realetc" \
        "$tmp/etc" $exec_line 3>"$tmp/ready" ) >"$tmp/program.log" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null && ! grep -q login "$tmp/ready" 2>/dev/null; do
      sleep 0.2
    done
    grep -q login "$tmp/ready" ||
      { cat "$tmp/program.log"; fail "the launcher did not start the program in the directory /etc/pyx32/datadir names ($1)"; }
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  }
  starts_where_named "written by the step of pyx32(1)"
  printf '# the shared directory\n\n  %s/data/ \r\n' "$tmp" >"$tmp/etc/pyx32/datadir"
  starts_where_named "after a comment, with blanks and a carriage return"
else
  echo "note: no mount namespace here (unshare): /etc/pyx32/datadir not tried"
fi

# The same command where neither PYX32_DATA nor /etc/pyx32/datadir names a
# data directory. A datadir file of this machine is hidden under an empty
# directory in a mount namespace of the run's own.
unset PYX32_DATA
hide_conf=()
if [ -e /etc/pyx32/datadir ]; then
  unshare -rm true 2>/dev/null || fail "/etc/pyx32/datadir exists here and cannot be hidden (unshare)"
  hide_conf=("$(command -v unshare)" -rm "$(command -v sh)" -c "$(command -v mount)"' -t tmpfs none /etc/pyx32 && exec "$@"' hide)
fi
# Only the tools the launcher needs besides the package's: the dialog
# programs of a desktop (kdialog, zenity) stay out, so the window is
# xmessage's, the one the package depends on.
mkdir "$tmp/tools"
for t in sh sed readlink dirname xmessage; do ln -s "$(command -v "$t")" "$tmp/tools/$t"; done
rm -rf "$HOME" && mkdir -p "$HOME"
# Starts the desktop command without a data directory in the background. A
# program it starts after all reports its login dialog on descriptor 3.
start_unnamed() {
  : >"$tmp/unnamed.ready"
  ( cd "$HOME" && PATH="$usr/bin:$tmp/tools" QT_QPA_PLATFORM=offscreen PYX_READY_FD=3 \
      exec ${hide_conf[@]+"${hide_conf[@]}"} $exec_line 3>"$tmp/unnamed.ready" ) \
    >"$tmp/unnamed.out" 2>"$tmp/unnamed.err" &
  pid=$!
}
started_program() { grep -q login "$tmp/unnamed.ready"; }
made_something() { [ -n "$(find "$HOME" -mindepth 1 -print -quit)" ]; }
# Its status, once it ended; a program it started, or a file it made, fails
# the test at once.
end_of_unnamed() {
  local status=0
  started_program && fail "the launcher, given no data directory it can enter, started the program"
  nothing_made
  wait "$pid" || status=$?
  pid=""
  return "$status"
}
nothing_made() {
  local made
  made=$(find "$HOME" -mindepth 1 | head -5)
  [ -z "$made" ] || fail "the launcher, given no data directory it can enter, made files in the home directory: $made"
}
says_how() {  # the message names both ways of naming the data directory
  grep -q PYX32_DATA "$1" && grep -q /etc/pyx32/datadir "$1" ||
    { cat "$1"; fail "the launcher's message ($2) does not say how to name the data directory"; }
}
unset DISPLAY WAYLAND_DISPLAY
start_unnamed
while kill -0 "$pid" 2>/dev/null && ! started_program && ! made_something; do sleep 0.1; done
status=0
end_of_unnamed || status=$?
[ "$status" -ne 0 ] || { cat "$tmp/unnamed.out" "$tmp/unnamed.err"; fail "the launcher without a data directory ended 0"; }
says_how "$tmp/unnamed.err" "standard error"
# A named directory that is not there is refused the same way, by its name.
PYX32_DATA="$tmp/not-mounted" start_unnamed
while kill -0 "$pid" 2>/dev/null && ! started_program && ! made_something; do sleep 0.1; done
status=0
end_of_unnamed || status=$?
[ "$status" -ne 0 ] || fail "the launcher ended 0 on a data directory that is not there"
grep -q "$tmp/not-mounted" "$tmp/unnamed.err" ||
  { cat "$tmp/unnamed.err"; fail "the launcher does not name the missing data directory"; }

# On a display the message is a window; its OK ends the launcher.
exec 4>"$tmp/display"
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
exec 4>&-
while kill -0 "$xvfb" 2>/dev/null && ! [ -s "$tmp/display" ]; do sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -1 "$tmp/display")"
unset WAYLAND_DISPLAY
start_unnamed
win=""
while kill -0 "$pid" 2>/dev/null && ! started_program && ! made_something && [ -z "$win" ]; do
  win=$(xdotool search --onlyvisible --name '^PYX32$' 2>/dev/null | head -1) || true
  [ -n "$win" ] || sleep 0.1
done
[ -n "$win" ] || end_of_unnamed || true
[ -n "$win" ] || { cat "$tmp/unnamed.err"; fail "the launcher on a display showed no window"; }
xprop -id "$win" WM_COMMAND >"$tmp/window"
says_how "$tmp/window" "its window"
xdotool windowfocus --sync "$win" key Return
status=0
end_of_unnamed || status=$?
[ "$status" -ne 0 ] || fail "the launcher on a display without a data directory ended 0"
echo "package $(basename "$deb"): lintian and desktop-file-validate clean, installed, set up and started"
