#!/usr/bin/env bash
# Measures the real executable of a measuring build (benchmark/CMakeLists.txt) on the scripted
# session and prints the benchmark's table.
#   measure.sh full <build>    the whole session, callgrind twice, a paced run of all of it
#   measure.sh quick <build>   the whole session, callgrind once, a paced run of all of it
#   measure.sh small <build>   the session up to the end of its first match, each run once:
#                              a smoke check that the measuring still works
#   measure.sh allocs <build>  only the allocation count; fails unless it is 0 from frame 3
# Extra arguments are passed to the report (e.g. --fuzz "<summary>").
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
shift 2

game=$build/klavix/game/klavix
run=$build/run        # the game's working folder; its button device is run/GPIO
out=$run/logs
rm -rf "$out"
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The game's own background picture and music, as ./run plays them.
for f in background.png klavix.mus; do
  if [ -f "$build/data/$f" ]; then cp "$build/data/$f" "$run/"; else rm -f "$run/$f"; fi
done

# The session, shortened for a smoke check: the first match and a little of the lobby after it,
# then the quit chord (bits 10 and 11: bytes 00 0c 00 00).
"$build/klavix_session" "$out/session.buttons"
partial=()
if [ "$mode" = small ]; then
  head -c $((600 * 4)) "$out/session.buttons" > "$out/short.buttons"
  printf '\x00\x0c\x00\x00' >> "$out/short.buttons"
  mv "$out/short.buttons" "$out/session.buttons"
  partial=(--partial yes)
fi
"$build/klavix_replay" "$out/session.buttons" > "$out/labels.txt"

# Runs the game once on the session; its launcher is /bin/true, so the quit chord ends it with 0.
play() {
  cp "$out/session.buttons" "$run/GPIO"
  (cd "$run" && env "$@" > "$out/stdout.txt")
}

play LD_PRELOAD="$build/libklavix_allocs.so $build/libklavix_probe.so" \
  KLAVIX_PROBE_LOG="$out/cpu.log" KLAVIX_ALLOC_LOG="$out/allocs.log" "$game"
report=("$build/klavix_report" --labels "$out/labels.txt" "${partial[@]}" --allocs "$out/allocs.log")
if [ "$mode" = allocs ]; then
  exec "${report[@]}" --check-allocations
fi
report+=(--cpu "$out/cpu.log")

# Instructions per frame: one callgrind dump per present, made as the present begins.
callgrind() {
  mkdir -p "$out/$1"
  play LD_PRELOAD="$build/libklavix_probe.so" KLAVIX_PROBE_LOG="$out/$1.log" \
    valgrind --tool=callgrind --separate-threads=yes --dump-before=SDL_framerateDelay \
    --callgrind-out-file="$out/$1/callgrind.out" --log-file="$out/$1.valgrind.txt" "$game"
}
if command -v valgrind > /dev/null; then
  callgrind callgrind
  report+=(--callgrind "$out/callgrind" --callgrind-probe "$out/callgrind.log" --game "$game"
           --probe-lib "$build/libklavix_probe.so")
  if [ "$mode" = full ]; then
    callgrind callgrind-again
    report+=(--callgrind-repeat "$out/callgrind-again")
  fi
else
  echo "valgrind is not installed: no instruction counts"
fi

# ARM instructions per frame: the game of an ARM measuring build under user-mode QEMU, counted by
# the plugin; a second run in the full session, to see that the counts repeat.
if [ -n "${KLAVIX_ARM_MEASURE:-}" ]; then
  arm_runs=(arm)
  [ "$mode" = full ] && arm_runs+=(arm-again)
  for r in "${arm_runs[@]}"; do
    "$(dirname "$0")/arm_insns.sh" "$KLAVIX_ARM_MEASURE" "$build/libklavix_qemu_insns.so" \
      "$out/session.buttons" "$out/$r"
  done
  report+=(--arm-insns "$out/arm/insns.txt" --arm-probe "$out/arm/probe.log")
  [ "$mode" = full ] && report+=(--arm-repeat "$out/arm-again/insns.txt")
fi

# Real time, with the frame-rate manager at work.
play LD_PRELOAD="$build/libklavix_probe.so" KLAVIX_PROBE_LOG="$out/paced.log" KLAVIX_KEEP_PACING=1 "$game"
report+=(--pacing "$out/paced.log")
# The same manager pacing nothing, 30 s (5 s for a smoke check), for comparison.
alone=1200
[ "$mode" = small ] && alone=200
"$build/klavix_pace_alone" "$alone" > "$out/alone.txt"
report+=(--pacing-alone "$out/alone.txt")

cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
type=$(grep -m1 '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" | sed 's/.*=//')
session="the whole session"
[ "$mode" = small ] && session="the session to the end of its first match"
title="Klavix benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $session: $(nproc) cores ($cpu), load average $(cut -d' ' -f1-3 /proc/loadavg); handheld profile, $type build"
exec "${report[@]}" --title "$title" "$@"
