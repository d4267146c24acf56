#!/usr/bin/env bash
# The desktop present's goals (klavix_present_report) over made-up probe logs: judged at scale 8
# only, the game's present alone against the library's own floor and its whole frame against
# the 16-bit window's, on the ratios as the table prints them, so that a ratio printed at its
# limit meets it and one printed past it misses.
# Usage: present_goals.sh <measuring build> <work folder>
set -uo pipefail
report=$1/klavix_present_report work=$2
rm -rf "$work"
mkdir -p "$work"
failures=0

# log FILE WIDTH NS-PER-PRESENT MEMSET-NS [PRESENT-ALONE-NS]: 20 presents of a window of that
# width; without the last, lines as a program that never paces logs them.
log() {
  awk -v w="$2" -v step="$3" -v m="$4" -v alone="${5:-}" 'BEGIN {
    printf "W %d %d 32 %d classic-1.2.15\n", w, w * 3 / 4, w * 4
    for (i = 1; i <= 20; i++)
      if (alone == "") printf "P %d %d %d\n", i, i * step, m
      else printf "P %d %d %d %d\n", i, i * step, m, alone }' >"$1"
}

# case NAME WIDTH OLD-NS FRAME-NS PRESENT-NS FLOOR-NS STATUS VERDICT: the new run's frames each
# followed by a 400 us memset, which the game's figures leave out and the floor's includes;
# PRESENT-NS empty: the game's log holds no present alone.
case_() {
  local name=$1 w=$2 old=$3 frame=$4 present=$5 floor=$6 status=$7 verdict=$8 got rc
  log "$work/old" "$w" "$old" 0 0
  log "$work/new" "$w" $((frame + 400000)) 400000 "$present"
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
# present / floor 1.25005 prints 1.25, old / new 2.99997 prints 3.0: both met as printed. The
# frame around the present (1.25 ms, over 1.25x the floor) is not what the floor is held to.
case_ "both at their limits" 2560 3000100 1000040 1000040 800000 0 met
case_ "a frame dearer than its present" 2560 3750000 1250000 900000 800000 0 met
case_ "present / floor printed 1.26" 2560 3100000 1010000 1010000 800000 1 "MISSED: present / floor over 1.25"
case_ "no present alone in the log" 2560 3100000 1000000 "" 800000 1 "MISSED: present / floor over 1.25"
case_ "old / new printed 2.9" 2560 2940000 1000040 900000 800000 1 "MISSED: old / new under 3"
case_ "both missed" 2560 2000000 1200000 1200000 800000 1 "MISSED: both"
case_ "scale 2: no goal" 640 1000000 1200000 1200000 800000 0 ""

[ $failures -eq 0 ] && echo "present goals: every case passed"
exit $((failures > 0))
