#!/usr/bin/env bash
# Network play's rollback, in instructions per frame: a whole frame of the game (this machine's
# computer, the frame steps on the headless display) with the eight frames before it undone and
# run again, at every frame of a match (klavix_rollback_cost). Counted on x86 by callgrind, and,
# when KLAVIX_ARM_MEASURE names the ARM measuring build, on ARM by the QEMU plugin, against the
# handheld's frame: 200 MHz for 25 ms, 5,000,000 cycles, of which the largest frame with a
# rollback may take at most 40 %.
#   rollback_cost.sh <measuring build> [frames]    (default 1200 frames from the first)
set -euo pipefail
build=$(cd "$1" && pwd)
frames=${2:-1200}
out=$build/rollback-cost
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
rm -rf "$out"
mkdir -p "$out"
FRAME_CYCLES=5000000
GOAL_PERCENT=40

# "median p99 largest count" of the match frames' counts, from lines "<frame> <count>".
match_frames() {  # match_frames COUNTS LABELS
  awk 'NR == FNR { state[$1] = $2; next } state[$1] == "match" || state[$1] == "rally" { print $2 }' "$2" "$1" |
    sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "- - - 0"; exit }
           printf "%d %d %d %d\n", v[int((NR + 1) / 2)], v[int(NR * 0.99 + 0.5)], v[NR], NR }'
}

printf '%-5s %12s %12s %12s %8s %s\n' where median "99th pct" largest frames "largest, of the handheld's frame"
command -v valgrind > /dev/null || { echo "rollback_cost.sh: valgrind is not installed"; exit 1; }
(cd "$out" && valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" --log-file="$out/valgrind.txt" \
   "$build/klavix_rollback_cost" "$frames" > "$out/labels.txt")
# Dump k + 1 is written as frame k + 1 begins, so it holds frame k's instructions.
(cd "$out" && grep -H '^summary:' cg.out.*) | sed 's/^cg\.out\.\([0-9]*\):summary: /\1 /' |
  awk '$1 > 1 { print $1 - 1, $2 }' > "$out/x86.txt"
read -r median p99 largest n < <(match_frames "$out/x86.txt" "$out/labels.txt")
printf '%-5s %12s %12s %12s %8s %s\n' x86 "$median" "$p99" "$largest" "$n" "(x86 instructions: no goal)"

[ -n "${KLAVIX_ARM_MEASURE:-}" ] || { echo "ARM: only in ./bench --full"; exit 0; }
arm=$(cd "$KLAVIX_ARM_MEASURE" && pwd)
cache() { sed -n "s/^$1:[A-Z]*=//p" "$arm/CMakeCache.txt"; }
root=$(cache KLAVIX_SYSROOT)
prefix=$(cache KLAVIX_CROSS_PREFIX)
prefix=${prefix:-arm-linux-gnueabi-}
game=$arm/klavix_rollback_cost
qemu=/usr/bin/qemu-arm
[ -x "$qemu" ] || { echo "rollback_cost.sh: $qemu is missing (Debian package qemu-user)"; exit 1; }
[ -x "$game" ] || { echo "rollback_cost.sh: no $game in the ARM build"; exit 1; }
boundary=$("${prefix}nm" "$game" | sed -n 's/^0*\([0-9a-f]*\) T rollback_frame_boundary$/\1/p')
code=$(readelf -lW "$game" | awk '$1 == "LOAD" && /E +0x[0-9a-f]+$/ { print $3; exit }')
[ -n "$boundary" ] && [ -n "$code" ] || { echo "rollback_cost.sh: no rollback_frame_boundary or code segment in $game"; exit 1; }
offset=$(printf '%x' $((0x$boundary - code)))
(cd "$out" && "$qemu" -L "$root" -cpu arm926 -plugin "$build/libklavix_qemu_insns.so,frame=$offset,out=$out/arm-insns.txt" \
   "$game" "$frames" > "$out/arm-labels.txt") || { echo "rollback_cost.sh: the ARM run under QEMU failed"; exit 1; }
# Count k + 1 runs from the boundary before frame k to the next one: frame k's.
awk '$1 > 1 { print $1 - 1, $2 }' "$out/arm-insns.txt" > "$out/arm.txt"
read -r median p99 largest n < <(match_frames "$out/arm.txt" "$out/arm-labels.txt")
share=$(awk -v v="$largest" -v b="$FRAME_CYCLES" 'BEGIN { printf "%.1f", 100 * v / b }')
verdict=met
awk -v s="$share" -v g="$GOAL_PERCENT" 'BEGIN { exit !(s <= g) }' || verdict=MISSED
printf '%-5s %12s %12s %12s %8s %s\n' ARM "$median" "$p99" "$largest" "$n" "$share % (at most $GOAL_PERCENT: $verdict)"
