#!/usr/bin/env bash
# Runs every test of the build with a log a person can read: one line per
# test (no start lines), the output of failed tests, a JUnit file for tools
# (BUILD/ctest-junit.xml), and as the last line how many ran and passed.
set -uo pipefail
build="${1:-build}"
jobs="${2:-$(nproc)}"
log="$build/ctest.log"
start=$(date +%s)
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 \
      --output-junit ctest-junit.xml 2>&1 | tee "$log" | grep --line-buffered -v '^ *Start  *[0-9]*: '
status=${PIPESTATUS[0]}
secs=$(( $(date +%s) - start ))
# ctest's own summary: "NN% tests passed, F tests failed out of N"
summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
if [ -z "$summary" ]; then
  echo "== tests: no summary from ctest (exit $status) after ${secs} s =="
  exit $(( status == 0 ? 1 : status ))
fi
echo "== tests: $total run, $(( total - failed )) passed, $failed failed in ${secs} s =="
exit $status
