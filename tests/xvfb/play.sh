#!/usr/bin/env bash
# The desktop game in a real X window: two players hold keys as they would, trails appear on
# the screen, and closing the window ends the game with status 0.
# On this 800x600 screen the window is twice the game's size, every game pixel a 2x2 block.
# Usage: play.sh GAME XPROBE OUTDIR [BLOCKS]
set -euo pipefail
game=$1 probe=$2 out=$3 blocks=${4:-}
# The game records every match and reads its settings file: both in the test's own folder.
export XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config"
mkdir -p "$out"
# The game keeps its settings where XDG_CONFIG_HOME says: here, never in the tester's own.
export XDG_CONFIG_HOME="$out/config"
rm -f "$out"/*.ppm

exec 3> "$out/display"
# -noreset: an X server resets whenever its last client leaves, and a connection that comes
# in meanwhile is refused; a probe, or SDL's own test connection, would leave one behind.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null || true; [ -n "${game_pid:-}" ] && kill $game_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$out/display")

mkdir -p "$out/work"
(cd "$out/work" && SDL_AUDIODRIVER=dummy exec "$game") >"$out/game.log" 2>&1 &
game_pid=$!

wid=$(timeout 30 xdotool search --sync --name '^Klavix$' | head -n 1)
[ -n "$wid" ] || { echo "FAIL: no window named Klavix appeared"; exit 1; }
xdotool mousemove --window "$wid" 100 100

# Both choose normal controls (4 and Return) and keep holding; pim holds a (up), draxel holds
# Down, so once the match starts their trails run apart, vertically, for almost three seconds.
xdotool keydown 4 keydown Return keydown a keydown Down

green=0 yellow=0
for i in $(seq 150); do
  sleep 0.1
  green=$("$probe" count Klavix 00FF00 "$out/window.ppm" 2>/dev/null || echo 0)
  yellow=$("$probe" count Klavix FFFF00 "$out/window.ppm" 2>/dev/null || echo 0)
  if [ "$green" -ge 20 ] && [ "$yellow" -ge 20 ]; then break; fi
done
xdotool keyup 4 keyup Return keyup a keyup Down
echo "trail pixels seen: green $green, yellow $yellow"
if [ "$green" -lt 20 ] || [ "$yellow" -lt 20 ]; then
  echo "FAIL: no trails appeared in the window"; cat "$out/game.log"; exit 1
fi
if [ -n "$blocks" ]; then
  "$blocks" grid 2 "$out/window.ppm" || { echo "FAIL: the window is not the game enlarged twice"; exit 1; }
fi

"$probe" close Klavix
status=0
for _ in $(seq 100); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $game_pid 2>/dev/null; then echo "FAIL: the game did not end when its window was closed"; exit 1; fi
wait $game_pid || status=$?
game_pid=
cat "$out/game.log"
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status after closing the window"; exit 1; }
echo "PASS: trails seen, window closed, exit status 0"
