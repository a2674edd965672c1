#!/usr/bin/env bash
# Runs every benchmark binary that was built.
set -euo pipefail
build="${1:-build}"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b"
done
