#!/usr/bin/env bash
# Runs every benchmark binary that was built: the table engine against SQLite
# on a generated year (with the sequential-read limit), the start-up time to
# the login dialog, the expression evaluator and the text files. At the end
# one table: each goal a benchmark checks, its figure in this run and whether
# it holds, and a row for each benchmark that failed; then the script fails too.
set -euo pipefail
build="${1:-build}"
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT
export PYX_BENCH_SUMMARY="$summary"
for b in "$build"/bench/bench_dbe "$build"/bench/bench_startup "$build"/bench/bench_*; do
  case " ${done:-} " in *" $b "*) continue ;; esac
  done="${done:-} $b"
  if [ -x "$b" ]; then
    echo "== $(basename "$b") =="
    # One benchmark that fails must not cost the table of the others.
    status=0
    "$b" || status=$?
    if [ "$status" -ne 0 ]; then
      printf '%s\t-\t-\tFAILED (exit status %s)\n' "$(basename "$b")" "$status" >> "$summary"
      failed=$((${failed:-0} + 1))
    fi
  fi
done
echo
echo "== goals (one run; the machine's load moves every figure) =="
if [ -s "$summary" ]; then
  { printf 'goal\tfigure\tbound\tstate\n'; cat "$summary"; } |
    awk -F '\t' '{ printf "%-62s %-16s %-18s %s\n", $1, $2, $3, $4 }'
else
  echo "no benchmark reported a goal"
fi
if [ "${failed:-0}" -gt 0 ]; then
  echo "${failed} benchmark(s) failed" >&2
  exit 1
fi
