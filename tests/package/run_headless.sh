#!/usr/bin/env bash
# Starts the game headless (SDL's dummy video and audio), lets it reach its frame loop, then
# sends SIGTERM, which SDL turns into a quit event. The game must end with status 0, having
# printed its start line and found its music, background and sound effects.
# Usage: run_headless.sh LOG COMMAND [ARGS...]
set -euo pipefail
log=$1; shift
# The splash alone holds the screen for two seconds.
settle=${KLAVIX_SETTLE_SECONDS:-5}

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" >"$log" 2>&1 &
pid=$!
sleep "$settle"
if ! kill -0 "$pid" 2>/dev/null; then
  status=0; wait "$pid" || status=$?
  echo "FAIL: the game ended by itself (status $status) before it was asked to quit"; cat "$log"; exit 1
fi
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"; echo "FAIL: the game did not end on SIGTERM"; cat "$log"; exit 1
fi
status=0; wait "$pid" || status=$?

fail() { echo "FAIL: $1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
grep -qx 'here2' "$log" || fail "the game did not print its start line"
if grep -q 'failed to load' "$log"; then fail "the game did not find its data"; fi
if grep -q 'cannot load' "$log"; then fail "the game did not find its sound effects"; fi
echo "PASS: $1 started, found its data and ended with status 0"
