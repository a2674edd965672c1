#!/usr/bin/env bash
# Runs every benchmark binary that was built: the table engine against SQLite
# on a generated year (with the sequential-read limit), the start-up time to
# the login dialog, the expression evaluator and the text files.
set -euo pipefail
build="${1:-build}"
for b in "$build"/bench/bench_dbe "$build"/bench/bench_startup "$build"/bench/bench_*; do
  case " ${done:-} " in *" $b "*) continue ;; esac
  done="${done:-} $b"
  if [ -x "$b" ]; then
    echo "== $(basename "$b") =="
    "$b"
  fi
done
