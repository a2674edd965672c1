#!/usr/bin/env bash
# Runs every test of the build with a log a person can read: one line per
# test (no start lines), the output of failed tests, a JUnit file for tools
# (BUILD/ctest-junit.xml and BUILD/ctest-junit-xserver.xml), and as the last
# line how many ran and passed.
# The offscreen tests run two for each core: many wait for a lock to be
# refused or a program they started (on two cores, four at a time took 300 s
# where two took more than 540 s). The tests on a real X server (label
# xserver) run after the others, more at a time still: each spends most of
# its time waiting for the program's windows, not computing (on two cores
# six of them at once used less than half of the cores).
set -uo pipefail
build="${1:-build}"
jobs="${2:-$(nproc)}"
ojobs=$(( jobs * 2 > 4 ? jobs * 2 : 4 ))
ojobs="${PYX_OFFSCREEN_JOBS:-$(( ojobs > 32 ? 32 : ojobs ))}"
# Twice the cores, at least 12 and at most 24: many more servers at once load
# even a large machine more than it gains.
xjobs=$(( jobs * 2 > 12 ? jobs * 2 : 12 ))
xjobs="${PYX_XSERVER_JOBS:-$(( xjobs > 24 ? 24 : xjobs ))}"
log="$build/ctest.log"
start=$(date +%s)
: >"$log"
run() {  # label selection, parallel jobs, JUnit file
  ctest --test-dir "$build" --output-on-failure -j "$2" --timeout 600 $1 \
        --output-junit "$3" 2>&1 | tee -a "$log" | grep --line-buffered -v '^ *Start  *[0-9]*: '
  return "${PIPESTATUS[0]}"
}
run "-LE xserver" "$ojobs" ctest-junit.xml
status=$?
run "-L xserver" "$xjobs" ctest-junit-xserver.xml
xstatus=$?
[ "$status" -eq 0 ] && status=$xstatus
secs=$(( $(date +%s) - start ))
# ctest's own summaries: "NN% tests passed, F tests failed out of N"
summaries=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log")
if [ "$(wc -l <<<"$summaries")" -ne 2 ] || [ -z "$summaries" ]; then
  echo "== tests: no summary from ctest (exit $status) after ${secs} s =="
  exit $(( status == 0 ? 1 : status ))
fi
total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summaries" | awk '{n += $1} END {print n}')
failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summaries" | awk '{n += $1} END {print n}')
echo "== tests: $total run, $(( total - failed )) passed, $failed failed in ${secs} s =="
exit $status
