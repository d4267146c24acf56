#!/usr/bin/env bash
# Fuzzes a whole network match at one machine for a bounded time, any datagrams as the peer's:
#   tests/fuzz/run_netplay.sh <fuzzing build> <seconds>
# Starts from matches with a packet of every kind arriving, honest and hostile states among
# them; inputs as large as the largest packet. Prints how many inputs ran and exits 0 when none
# broke a promise or drew a sanitizer report; otherwise prints the fuzzer's output and exits
# non-zero, the input kept in <fuzzing build>/netplay-failures.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
mkdir -p "$build/netplay-corpus" "$build/netplay-start" "$build/netplay-failures"
max_len=$("$build/klavix_fuzz_netplay_starts" "$build/netplay-start")
log=$build/fuzz-netplay.log
if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/klavix_fuzz_netplay" -max_total_time="$seconds" \
    -max_len="$max_len" -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$build/netplay-failures/" \
    -print_final_stats=1 -close_fd_mask=2 "$build/netplay-corpus" "$build/netplay-start" > "$log" 2>&1; then
  grep -v '^klavix: ' "$log" | tail -60
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$runs inputs in $seconds s"
