#!/usr/bin/env bash
# A playback in a real X window, left in the middle of its match: with Esc, and by a replay that
# runs out there. Either way the window then shows the lobby the game starts with, and the
# steering keys held after it grow no trail and start nothing.
# Usage: playback.sh GAME PRELOAD XPROBE OUTDIR LSAN_SUPPRESSIONS
set -euo pipefail
game=$1 preload=$2 probe=$3 out=$4 supp=$5
rm -rf "$out"
mkdir -p "$out/work"
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data"
{ cat "$supp"; echo "leak:libSDL2-2.0.so"; } > "$out/lsan.supp"
export LSAN_OPTIONS=suppressions=$out/lsan.supp

# Two runs recorded without a window, at full speed: pim chooses at once and draxel is the
# computer; the countdown ends in frame 121. One goes on long past the match's middle, the other
# stops 180 frames into it.
record() {
  (cd "$out/work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD="$preload" ASAN_OPTIONS=verify_asan_link_order=0 \
    KLAVIX_HOLD_KEYS=52@1-1 KLAVIX_QUIT_AT_FRAME="$1" "$game" --computer --record="$out/$2.replay") \
    >"$out/$2.log" 2>&1 || { echo "FAIL: recording $2"; cat "$out/$2.log"; exit 1; }
}
record 900 long
record 300 cut

xvfb= game_pid=
trap '[ -n "$game_pid" ] && kill $game_pid 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null || true' EXIT
. "$(dirname "$0")/start_x.sh"
start_x 800x600 "$out/xvfb.log"

fail() { echo "FAIL: $*"; cat "$out/game.log"; exit 1; }
shot() { "$probe" count Klavix 00FF00 "$out/$1.ppm" >/dev/null 2>&1 || fail "no picture of the window ($1)"; }
start() {
  (cd "$out/work" && SDL_AUDIODRIVER=dummy exec "$game" "$@") >"$out/game.log" 2>&1 &
  game_pid=$!
  timeout 30 xdotool search --sync --name '^Klavix$' >/dev/null || fail "no window named Klavix appeared"
}
stop() {
  kill $game_pid 2>/dev/null || true
  wait $game_pid 2>/dev/null || true
  game_pid=
}
# The lobby as the game starts, after the splash.
start
sleep 4
shot lobby
stop

# Held after the playback: every steering key of both players, but nobody's choice.
after() {
  xdotool keydown a keydown x keydown Up keydown Left
  sleep 1
  shot "$1-1"
  sleep 1
  shot "$1-2"
  xdotool keyup a keyup x keyup Up keyup Left
  kill -0 $game_pid 2>/dev/null || fail "$1: the game ended with the playback"
  cmp -s "$out/$1-1.ppm" "$out/$1-2.ppm" || fail "$1: the window changed with only steering keys held"
  cmp -s "$out/lobby.ppm" "$out/$1-2.ppm" || fail "$1: the window is not the lobby the game starts with"
  stop
}

# Esc about three seconds into the match: splash, the 3-2-1, then the match.
start --replay="$out/long.replay"
sleep 9
shot before-esc
cmp -s "$out/lobby.ppm" "$out/before-esc.ppm" && fail "the playback was not under way"
xdotool key Escape
sleep 0.5
after left

# The shorter replay ends 180 frames into its match: the splash, 7.5 s, then the lobby.
start --replay="$out/cut.replay"
sleep 12
after played-out
echo "PASS: a playback left mid-match, or ending there, comes back to the lobby, where steering keys start nothing"
