#!/usr/bin/env bash
# Fuzzes the frame step for a bounded time: tests/fuzz/run.sh <fuzzing build> <seconds>
# Starts from the scripted session; the inputs the fuzzer finds worth keeping stay in the build's
# corpus folder for the next run. Prints how many inputs ran and exits 0 when none broke an
# invariant or drew a sanitizer report; otherwise prints the fuzzer's output and exits non-zero.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
mkdir -p "$build/corpus" "$build/start" "$build/failures"
"$build/klavix_fuzz_corpus" "$build/start"
log=$build/fuzz.log
# Inputs of up to 1,170 records: more than the 4,000 frames the target plays of any input.
if ! "$build/klavix_fuzz_frame" -max_total_time="$seconds" -max_len=8192 -timeout=60 \
    -artifact_prefix="$build/failures/" -print_final_stats=1 \
    "$build/corpus" "$build/start" > "$log" 2>&1; then
  cat "$log"
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$runs inputs in $seconds s"
