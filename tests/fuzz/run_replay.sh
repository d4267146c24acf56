#!/usr/bin/env bash
# Fuzzes the replay reader for a bounded time: tests/fuzz/run_replay.sh <fuzzing build> <seconds>
# Starts from replays of the scripted session; prints how many inputs ran and exits 0 when none
# broke a promise or drew a sanitizer report; otherwise prints the fuzzer's output, exits non-zero.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
mkdir -p "$build/replay-corpus" "$build/replay-start" "$build/replay-failures"
"$build/klavix_fuzz_replay_seeds" "$build/replay-start"
log=$build/fuzz-replay.log
if ! "$build/klavix_fuzz_replay" -max_total_time="$seconds" -max_len=65536 -timeout=60 \
    -artifact_prefix="$build/replay-failures/" -print_final_stats=1 \
    "$build/replay-corpus" "$build/replay-start" > "$log" 2>&1; then
  cat "$log"
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$runs inputs in $seconds s"
