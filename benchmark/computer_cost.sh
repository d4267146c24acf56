#!/usr/bin/env bash
# The computer player's cost, in x86 instructions per frame counted by callgrind: the strong
# level plays the game's whole frames headless against an opponent (klavix_computer_cost), and
# callgrind writes one dump per frame. For each opponent, over the match frames: the computer's
# own instructions (computer_buttons and all it calls), and the frame's (the game's frame steps
# on the headless display, which draw the window but present nothing, with the computer),
# neither counting the opponent's own work.
#   computer_cost.sh <measuring build> [frames]    (default 3000 frames from the first)
set -euo pipefail
build=$(cd "$1" && pwd)
frames=${2:-3000}
out=$build/computer-cost
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
command -v valgrind > /dev/null || { echo "computer_cost.sh: valgrind is not installed"; exit 1; }

# Runs one pairing under callgrind; prints "median p99 largest count" of the match frames.
measure() {
  local dir=$out/$1-$2-$3
  rm -rf "$dir"
  mkdir -p "$dir"
  # The computer alone, or the game's whole frame with it; never the opponent's own work.
  local collect=(--toggle-collect='measured_computer*')
  [ "$3" = frame ] && collect+=(--toggle-collect='frame_begin*' --toggle-collect='world_input*' --toggle-collect='frame_end*')
  (cd "$dir" && valgrind --tool=callgrind "${collect[@]}" --callgrind-out-file="$dir/cg.out" \
      --log-file="$dir/valgrind.txt" "$build/klavix_computer_cost" "$1" "$2" "$frames" > "$dir/labels.txt")
  # Dump k + 1 is written as frame k begins, so it holds frame k's instructions.
  (cd "$dir" && grep -H '^summary:' cg.out.*) | sed 's/^cg\.out\.\([0-9]*\):summary: /\1 /' |
    awk 'NR == FNR { state[$1 + 1] = $2; next } state[$1] == "match" || state[$1] == "rally" { print $2 }' \
      "$dir/labels.txt" - | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "- - - 0"; exit }
           printf "%d %d %d %d\n", v[int((NR + 1) / 2)], v[int(NR * 0.99 + 0.5)], v[NR], NR }'
}

printf '%-10s %-7s %-9s %12s %12s %12s %8s\n' opponent seat counted median "99th pct" largest frames
for pairing in "straight draxel" "beginner pim" "strong draxel"; do
  set -- $pairing
  for what in computer frame; do
    read -r median p99 largest n < <(measure "$1" "$2" "$what")
    printf '%-10s %-7s %-9s %12s %12s %12s %8s\n' "$1" "$2" "$what" "$median" "$p99" "$largest" "$n"
  done
done
