#!/usr/bin/env bash
# Makes demo-data/ once: a fresh supervisor password and a generated small
# organisation (a dozen employees with their passwords, a few subjects, the
# bookings of the last weeks), all passwords printed only this once; then
# starts the program there.
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
data="$root/demo-data"
for tool in src/main/PYX32 tools/pyxsetup tools/pyxgen; do
  if [ ! -x "$root/$build/$tool" ]; then
    echo "$build/$tool is missing: make demo builds it (or cmake --build $build --target $(basename "$tool"))." >&2
    exit 1
  fi
done
if [ ! -d "$data" ]; then
  pw="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10)"
  mkdir -p "$data"
  if ! PYX_SUPV_PASSWORD="$pw" "$root/$build/tools/pyxsetup" "$data"; then
    rmdir "$data" 2>/dev/null || true
    exit 1
  fi
  if ! "$root/$build/tools/pyxgen" --employees 12 --weeks 4 --passwords "$data"; then
    echo "The demo organisation could not be generated; demo-data/ is removed again." >&2
    rm -rf -- "$data"
    exit 1
  fi
  echo "Demo data directory: $data"
  echo "Log in as SUPV with the password: $pw   (shown only this once)"
fi
cd "$data"
exec "$root/$build/src/main/PYX32"
