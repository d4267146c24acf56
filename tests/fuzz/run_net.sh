#!/usr/bin/env bash
# Fuzzes the network packet reader for a bounded time: tests/fuzz/run_net.sh <fuzzing build> <seconds>
# Starts from one packet of every kind; prints how many inputs ran and exits 0 when none broke a
# promise or drew a sanitizer report; otherwise prints the fuzzer's output and exits non-zero.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
mkdir -p "$build/net-corpus" "$build/net-start" "$build/net-failures"
max_len=$("$build/klavix_fuzz_net_seeds" "$build/net-start")
log=$build/fuzz-net.log
if ! "$build/klavix_fuzz_net" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -artifact_prefix="$build/net-failures/" -print_final_stats=1 \
    "$build/net-corpus" "$build/net-start" > "$log" 2>&1; then
  cat "$log"
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$runs inputs in $seconds s"
