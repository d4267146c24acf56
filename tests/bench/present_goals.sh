#!/usr/bin/env bash
# The desktop present's goals (klavix_present_report) over made-up probe logs: judged at scale 8
# only, against the library's own floor, on the ratios as the table prints them, so that a
# ratio printed at its limit meets it and one printed past it misses.
# Usage: present_goals.sh <measuring build> <work folder>
set -uo pipefail
report=$1/klavix_present_report work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0

# log FILE WIDTH NS-PER-PRESENT MEMSET-NS: 20 presents of a window of that width.
log() {
  awk -v w="$2" -v step="$3" -v m="$4" 'BEGIN {
    printf "W %d %d 32 %d classic-1.2.15\n", w, w * 3 / 4, w * 4
    for (i = 1; i <= 20; i++) printf "P %d %d %d\n", i, i * step, m }' >"$1"
}

# case NAME WIDTH OLD-NS NEW-NS FLOOR-NS STATUS VERDICT: the new run's presents each followed by a
# 400 us memset, which the game's figure leaves out and the floor's includes.
case_() {
  local name=$1 w=$2 old=$3 new=$4 floor=$5 status=$6 verdict=$7 got rc
  log "$work/old" "$w" "$old" 0
  log "$work/new" "$w" $((new + 400000)) 400000
  log "$work/floor" "$w" "$floor" 400000
  got=$("$report" --goal 0 desktop "$work/old" "$work/new" "$work/floor"); rc=$?
  # The row's last cell, after the last separator.
  local cell
  cell=$(echo "$got" | sed -n '3p' | sed 's/.*| *//')
  if [ "$rc" != "$status" ] || [ "$cell" != "$verdict" ]; then
    echo "FAIL: $name: status $rc (want $status), verdict [$cell] (want [$verdict])"
    echo "$got"
    failures=$((failures + 1))
  fi
}
# new / floor 1.25005 prints 1.25, old / new 2.99997 prints 3.0: both met as printed.
case_ "both at their limits" 2560 3000100 1000040 800000 0 met
case_ "new / floor printed 1.26" 2560 3000100 1010000 800000 1 "MISSED: new / floor over 1.25"
case_ "old / new printed 2.9" 2560 2940000 1000040 800000 1 "MISSED: old / new under 3"
case_ "both missed" 2560 2000000 1200000 800000 1 "MISSED: both"
case_ "scale 2: no goal" 640 1000000 1200000 800000 0 ""

[ $failures -eq 0 ] && echo "present goals: every case passed"
exit $((failures > 0))
