#!/usr/bin/env bash
# Makes demo-data/ with a fresh supervisor password (printed once) and starts the program there.
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
data="$root/demo-data"
if [ ! -d "$data" ] && [ -x "$root/$build/tools/pyxsetup" ]; then
  pw="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10)"
  mkdir -p "$data"
  if ! PYX_SUPV_PASSWORD="$pw" "$root/$build/tools/pyxsetup" "$data"; then
    rmdir "$data" 2>/dev/null || true
    exit 1
  fi
  echo "Demo data directory: $data"
  echo "Log in as SUPV with the password: $pw   (shown only this once)"
fi
if [ ! -x "$root/$build/src/main/PYX32" ]; then
  echo "The program PYX32 itself is not part of this build yet; the libraries, pyxsetup and the tests are."
  exit 0
fi
cd "$data"
exec "$root/$build/src/main/PYX32"
