#!/usr/bin/env bash
# The benchmark's sections (benchmark/sections.sh, as ./bench runs them) over stand-in sections:
# a missed goal or a failure never stops the sections after it, and the run ends with the list
# of missed goals and failed sections, then status 1; a run whose goals are all met ends with 0.
# Usage: bench_sections.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
src=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A table row missed, a tournament's goal missed, a section that broke, and sections after them.
(
  . "$src/benchmark/sections.sh"
  sections_begin "$work/logs"
  section "pacing" sh -c 'echo "paced run | 39.734 | 40 within 0.5 % | MISSED"; echo "largest | 32.5 | |"; exit 1'
  section "tournament" sh -c 'echo "strong vs random: 40 matches"; echo "goal missed: strong-random won under 95 %"; exit 1'
  section "broken" sh -c 'echo "the run for x failed"; exit 3'
  section "fine" sh -c 'echo "CPU | 0.82 | under 100 | met"'
  section "last" sh -c "touch '$work/last-ran'"
  sections_end "the stand-in run"
) >"$work/out.txt"
status=$?
[ $status -eq 1 ] || fail "a run with missed goals ended with status $status"
[ -e "$work/last-ran" ] || fail "a section after a missed goal and a failure did not run"
# The list, after everything the sections printed, in the sections' order.
want="goals missed:
  pacing: paced run | 39.734 | 40 within 0.5 % | MISSED
  tournament: goal missed: strong-random won under 95 %
sections that did not finish:
  broken: ended with status 3"
got=$(sed -n '/^goals missed:/,$p' "$work/out.txt")
[ "$got" = "$want" ] || fail "the list at the end was:
$got
want:
$want"
grep -q '^the stand-in run took [0-9]* min [0-9]* s$' "$work/out.txt" || fail "no time taken in the report"

# Every goal met: status 0, and it says so.
(
  . "$src/benchmark/sections.sh"
  sections_begin "$work/logs"
  section "fine" sh -c 'echo "CPU | 0.82 | under 100 | met"'
  sections_end "the stand-in run"
) >"$work/met.txt"
status=$?
[ $status -eq 0 ] && grep -qx "every goal met" "$work/met.txt" ||
  fail "a run with every goal met: status $status, output: $(cat "$work/met.txt")"

[ $failures -eq 0 ] && echo "bench sections: every case passed"
exit $((failures > 0))
