#!/usr/bin/env bash
# The meeting point's relay under load: klavix-meet on one core, the project's load maker
# (tools/meet_load) on the other, N relayed matches at once, each member sending 80 datagrams
# a second of a match's size through the point. For each N: the datagrams relayed each way a
# second, those lost, and how long they waited in the point (the kernel's stamps, from the
# sender's send to the receiver's socket): in the middle, at the 99th and 99.9th percentile and
# at most. The goal: 1,000 matches (80,000 datagrams a second each way) with the 99.9th under
# 5 ms. On a machine of one core both share it, and the figures say more of the machine.
#   meet_load.sh <desktop build> quick|full    (full: longer runs and more steps)
set -euo pipefail
build=$(cd "$1" && pwd)
run=${2:-quick}
meet=$build/meet/klavix-meet
load=$build/tools/meet_load
[ -x "$meet" ] && [ -x "$load" ] || { echo "meet_load.sh: no $meet or $load (targets klavix-meet, meet_load)"; exit 1; }
port=$((36000 + $$ % 2000))
seconds=3 steps="250 500 1000 1500"
[ "$run" = full ] && seconds=10 steps="250 500 750 1000 1250 1500 2000"
pin_meet=() pin_load=()
if [ "$(nproc)" -ge 2 ] && command -v taskset >/dev/null; then
  pin_meet=(taskset -c 0) pin_load=(taskset -c 1)
fi
log=$(mktemp)
"${pin_meet[@]}" "$meet" --port="$port" --address=127.0.0.1 2>"$log" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 50); do grep -q listening "$log" && break; sleep 0.1; done
grep -q listening "$log" || { cat "$log"; echo "meet_load.sh: klavix-meet did not start"; exit 1; }
echo "klavix-meet on one core, the load maker on ${pin_load[*]:-the same cores}; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in $steps; do
  "${pin_load[@]}" "$load" --port="$port" --matches="$n" --seconds="$seconds"
done
kill -TERM $pid
wait $pid || true
cat "$log"
