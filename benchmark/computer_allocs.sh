#!/usr/bin/env bash
# Heap allocations of the real executable of a measuring build while the computer plays: a whole
# match against a person who chooses and then steers nothing, then the quit chord in the lobby,
# at each level from each seat. Fails unless the frame loop allocated and freed nothing from its
# third frame on (the allocation preload's S line).
#   computer_allocs.sh <measuring build>
set -euo pipefail
build=$(cd "$1" && pwd)
game=$build/klavix/game/klavix
run=$build/run    # the game's working folder; its button device is run/GPIO
out=$run/computer-allocs
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# One little-endian button word a frame: the person's choice in frame 1, nothing until frame
# 999, well after the match has ended, then both quit buttons.
buttons() {
  printf "$1"
  head -c $((998 * 4)) /dev/zero
  printf '\x00\x0c\x00\x00'
}

status=0
for seating in "draxel strong \x00\x00\x04\x00" "pim beginner \x00\x01\x00\x00" \
               "draxel beginner \x00\x00\x04\x00" "pim strong \x00\x01\x00\x00"; do
  set -- $seating
  buttons "$3" > "$run/GPIO"
  log=$out/$1-$2.log
  rm -f "$log"
  # The measuring probe removes the pacing, as for the benchmark's own count.
  (cd "$run" && LD_PRELOAD="$build/libklavix_allocs.so $build/libklavix_probe.so" KLAVIX_ALLOC_LOG="$log" \
     KLAVIX_PROBE_LOG="$out/$1-$2.probe" "$game" --computer="$1" --level="$2" > "$out/$1-$2.stdout")
  steady=$(sed -n 's/^S //p' "$log")
  frames=$(sed -n 's/^Q \([0-9]*\) .*/\1/p' "$out/$1-$2.probe")
  if [ "${frames:-0}" -lt 999 ]; then
    echo "computer as $1, $2: the game ended after ${frames:-no} frames, before the quit chord"
    status=1
  elif [ "$steady" = "0 0" ]; then
    echo "computer as $1, $2: no heap allocation or free from the third frame on"
  else
    echo "computer as $1, $2: allocations and frees from the third frame on: ${steady:-no count}"
    grep '^F ' "$log" | head -5
    status=1
  fi
done
exit "$status"
