#!/usr/bin/env bash
# Makes demo-data/ with a fresh supervisor password (printed once) and starts the program there.
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
data="$root/demo-data"
if [ ! -x "$root/$build/src/main/PYX32" ]; then
  echo "The program is not built yet; the build finished without it."
  exit 0
fi
if [ ! -d "$data" ]; then
  pw="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10)"
  mkdir -p "$data"
  PYX_SUPV_PASSWORD="$pw" "$root/$build/tools/pyxsetup" "$data"
  echo "Demo data directory: $data"
  echo "Log in as SUPV with the password: $pw   (shown only this once)"
fi
cd "$data"
exec "$root/$build/src/main/PYX32"
