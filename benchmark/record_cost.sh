#!/usr/bin/env bash
# What recording a replay costs the real executable of a measuring build on the scripted
# session: the same session played without and with --record, counting the heap allocations
# from the third frame on (the allocation preload's S line) and, when valgrind is there, the x86
# instructions of every present (callgrind, one dump per present). Prints the counts and the
# instructions recording adds to a match frame; fails unless recording allocates nothing from the
# third frame on and adds under 1 % to the median match frame and to all match frames together.
#   record_cost.sh <measuring build>
set -euo pipefail
build=$(cd "$1" && pwd)
game=$build/klavix/game/klavix
run=$build/run    # the game's working folder; its button device is run/GPIO
out=$run/record-cost
rm -rf "$out"
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

"$build/klavix_session" "$out/session.buttons"
"$build/klavix_replay" "$out/session.buttons" > "$out/labels.txt"
status=0

# play <name> <preload and variables...> -- <command...>
play() {
  local name=$1
  shift
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  cp "$out/session.buttons" "$run/GPIO"
  (cd "$run" && env "${vars[@]}" KLAVIX_PROBE_LOG="$out/$name.probe" "$@" > "$out/$name.stdout")
}

for way in plain recording; do
  args=()
  if [ "$way" = recording ]; then args=(--record="$out/session.replay"); fi
  play "$way-allocs" LD_PRELOAD="$build/libklavix_allocs.so $build/libklavix_probe.so" \
    KLAVIX_ALLOC_LOG="$out/$way.allocs" -- "$game" "${args[@]}"
  steady=$(sed -n 's/^S //p' "$out/$way.allocs")
  verdict=met
  [ "$steady" = "0 0" ] || { verdict=MISSED; status=1; }
  echo "$way: heap allocations and frees from the third frame on: ${steady:-no count} (goal 0 0: $verdict)"
done
if [ ! -s "$out/session.replay" ]; then
  echo "recording: no replay was written"
  status=1
fi

if ! command -v valgrind > /dev/null; then
  echo "valgrind is not installed: no instruction counts"
  exit "$status"
fi
for way in plain recording; do
  args=()
  if [ "$way" = recording ]; then args=(--record="$out/session.replay"); fi
  mkdir -p "$out/$way"
  play "$way" LD_PRELOAD="$build/libklavix_probe.so" -- valgrind --tool=callgrind --separate-threads=yes \
    --dump-before=SDL_framerateDelay --callgrind-out-file="$out/$way/cg.out" \
    --log-file="$out/$way.valgrind.txt" "$game" "${args[@]}"
  # Dump n ends as present n begins: present, instructions (the main thread's dumps).
  (cd "$out/$way" && grep -H '^summary:' cg.out.*-01) |
    sed 's/^cg\.out\.\([0-9]*\)-01:summary: /\1 /' | sort -k1,1 > "$out/$way.insns"
done

# The match frames' presents, by the probe's present-to-frame lines and the frames' labels;
# for each: the instructions without recording and what recording added.
awk 'NR == FNR { if ($1 == "F") state[$2] = $3; next }
     $1 == "P" && (state[$3] == "match" || state[$3] == "rally") { print $2 }' \
  "$out/labels.txt" "$out/plain.probe" | sort -k1,1 > "$out/match-presents.txt"
join "$out/match-presents.txt" <(join "$out/plain.insns" "$out/recording.insns") |
  awk '{ print $2, $3 - $2 }' > "$out/added.txt"
# The presents after a match's end and the last: the replay written whole, at most once a match.
written=$(join "$out/plain.insns" "$out/recording.insns" | awk '{ print $3 - $2 }' | sort -n | tail -n 1)
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }'; }
frames=$(wc -l < "$out/added.txt")
base=$(cut -d' ' -f1 "$out/added.txt" | median)
added=$(cut -d' ' -f2 "$out/added.txt" | median)
largest=$(cut -d' ' -f2 "$out/added.txt" | sort -n | tail -n 1)
read -r total_base total_added < <(awk '{ a += $1; d += $2 } END { print a + 0, d + 0 }' "$out/added.txt")
if [ "$frames" -eq 0 ] || [ "$base" -eq 0 ]; then
  echo "no match frames counted"
  exit 1
fi
awk -v n="$frames" -v b="$base" -v m="$added" -v l="$largest" -v tb="$total_base" -v ta="$total_added" -v w="$written" 'BEGIN {
  printf "match frames: %d; x86 instructions per match frame without recording, median: %d\n", n, b
  printf "recording adds: median %d (%.3f %%), over all match frames %d (%.3f %%), largest %d\n",
         m, 100 * m / b, ta, 100 * ta / tb, l
  met = 100 * m / b < 1 && 100 * ta / tb < 1
  print "goal under 1 %: " (met ? "met" : "MISSED")
  printf "writing the replay at a match end: %d instructions in that frame\n", w
  exit !met
}' || status=1
exit "$status"
