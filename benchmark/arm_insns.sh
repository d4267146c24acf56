#!/usr/bin/env bash
# Plays a button file through the game of an ARM measuring build under user-mode QEMU, counting
# the main thread's ARM instructions per present with the project's plugin (qemu_insns.c). The
# measuring probe removes the pacing and logs, per present, the frame it belongs to.
#   arm_insns.sh <ARM measuring build> <plugin> <button file> <out folder> [game arguments...]
# Writes <out>/insns.txt ("<present> <instructions>" a line, presents from 1) and <out>/probe.log
# (the probe's log); klavix_report joins them with a replay's frame labels (--arm-insns,
# --arm-probe). The ARM build is benchmark/ configured with cmake/arm920t-linux-gnueabi.cmake and
# KLAVIX_SYSROOT, as ./bench makes it, with its targets klavix, klavix_probe and klavix_data.
set -euo pipefail
build=$(cd "$1" && pwd)
plugin=$(realpath "$2")
buttons=$(realpath "$3")
mkdir -p "$4"
out=$(cd "$4" && pwd)
shift 4

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
game=$build/klavix/game/klavix
root=$(cache KLAVIX_SYSROOT)
prefix=$(cache KLAVIX_CROSS_PREFIX)
prefix=${prefix:-arm-linux-gnueabi-}
# The dynamic QEMU: the static one, which binfmt_misc starts, cannot load plugins.
qemu=/usr/bin/qemu-arm
[ -x "$qemu" ] || { echo "arm_insns.sh: $qemu is missing (Debian package qemu-user)"; exit 1; }
[ -n "$root" ] || { echo "arm_insns.sh: $build has no KLAVIX_SYSROOT"; exit 1; }

# The boundary is the game's call of SDL_Flip through its procedure linkage table, given as an
# offset from the program's lowest executable segment, where QEMU's start of code lies.
flip=$("${prefix}objdump" -d -j .plt "$game" | sed -n 's/^0*\([0-9a-f]*\) <SDL_Flip@plt>:$/\1/p')
code=$(readelf -lW "$game" | awk '$1 == "LOAD" && /E +0x[0-9a-f]+$/ { print $3; exit }')
[ -n "$flip" ] && [ -n "$code" ] || { echo "arm_insns.sh: no SDL_Flip@plt or code segment in $game"; exit 1; }
offset=$(printf '%x' $((0x$flip - code)))

run=$build/run
device=$(cache KLAVIX_BUTTON_DEVICE)
mkdir -p "$run" "$(dirname "$device")"
cp "$buttons" "$device"
# The game's own background picture and music, as ./run plays them.
for f in background.png klavix.mus; do
  [ -f "$build/data/$f" ] || { echo "arm_insns.sh: no $build/data/$f (the klavix_data target makes it)"; exit 1; }
  cp "$build/data/$f" "$run/"
done
(cd "$run" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$qemu" -L "$root" -cpu arm926 -plugin "$plugin,frame=$offset,out=$out/insns.txt" \
  -E LD_PRELOAD="$build/libklavix_probe.so" -E KLAVIX_PROBE_LOG="$out/probe.log" \
  "$game" "$@" > "$out/stdout.txt" 2> "$out/stderr.txt") || {
  cat "$out/stdout.txt" "$out/stderr.txt"
  echo "arm_insns.sh: the game under QEMU failed"
  exit 1
}
