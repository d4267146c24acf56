#!/usr/bin/env bash
# The desktop game in a real X window on a 1280x1024 screen, which fits a window three times
# the game's size: a frame saved from that window must show every pixel of the same frame of
# an unscaled run as a 3x3 block.
# Usage: scale.sh GAME PRELOAD BLOCKS DATA OUTDIR
set -euo pipefail
game=$1 preload=$2 blocks=$3 data=$4 out=$5
# The game records every match and reads its settings file: both in the test's own folder.
export XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config"
frame=30
rm -rf "$out"
mkdir -p "$out/work" "$out/scaled" "$out/plain"
# The game keeps its settings where XDG_CONFIG_HOME says: here, never in the tester's own.
export XDG_CONFIG_HOME="$out/config"
# The default background gives the saved frames many colours.
cp "$data"/background.png "$out/work/" 2>/dev/null || true

# Another X server starting at the same moment (another build's tests) can claim the same
# display number, so the server must be seen answering with its own screen size before use.
xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null || true' EXIT
for attempt in 1 2 3 4 5; do
  rm -f "$out/display"
  exec 3> "$out/display"
  # -noreset: an X server resets whenever its last client leaves, and a connection that comes
  # in meanwhile is refused; a probe, or SDL's own test connection, would leave one behind.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
  if kill -0 $xvfb 2>/dev/null && [ -s "$out/display" ] &&
     [ "$(DISPLAY=":$(cat "$out/display")" xdotool getdisplaygeometry 2>/dev/null)" = "1280 1024" ]; then
    break
  fi
  echo "X server attempt $attempt did not answer as itself; trying again"
  kill $xvfb 2>/dev/null || true
  wait $xvfb 2>/dev/null || true
  xvfb=
  sleep 1
done
[ -n "$xvfb" ] || { echo "FAIL: no X server of our own"; cat "$out/xvfb.log"; exit 1; }

# Runs the game without pacing, saving the frames listed, until the frame after them quits it.
run() {
  local shots=$1 frames=$2; shift 2
  (cd "$out/work" && env "$@" SDL_AUDIODRIVER=dummy LD_PRELOAD="$preload" \
     ASAN_OPTIONS=verify_asan_link_order=0 KLAVIX_SHOT_DIR="$shots" KLAVIX_SHOT_FRAMES="$frames" \
     KLAVIX_QUIT_AT_FRAME=$((frame + 1)) timeout 60 "$game") >"$shots/game.log" 2>&1 || true
}
run "$out/scaled" "$frame" SDL_VIDEODRIVER=x11 DISPLAY=":$(cat "$out/display")"
# SDL's X11 keyboard set-up fetches the key state too, which the preload counts as frames, so
# the window's frame is one of the few before it in the unscaled run.
run "$out/plain" "$((frame - 4))-$frame" SDL_VIDEODRIVER=dummy

[ -f "$out/scaled/frame-$frame.bmp" ] || { echo "FAIL: no frame saved from the window"; cat "$out/scaled/game.log"; exit 1; }
"$blocks" same 3 "$out/scaled/frame-$frame.bmp" "$out"/plain/frame-*.bmp
