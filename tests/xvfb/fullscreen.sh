#!/usr/bin/env bash
# The desktop game on a 1024x768 X screen without a sound device: it plays silently; F11 makes
# it fullscreen, three times the game's size centred on black, and Alt+Return brings the
# window (twice the game's size) back, each time with the frame picture, the side panels, the
# background window and the lobby or match as they were; the window offers the game's icon;
# closing the window ends the game with status 0.
# Usage: fullscreen.sh GAME XPROBE VIEWS ICON.png OUTDIR LSAN_SUPPRESSIONS
set -euo pipefail
game=$1 probe=$2 views=$3 icon=$4 out=$5 supp=$6
# The game records every match and reads its settings file: both in the test's own folder.
export XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config"
rm -rf "$out"
mkdir -p "$out/work"
# The game keeps its settings where XDG_CONFIG_HOME says: here, never in the tester's own.
export XDG_CONFIG_HOME="$out/config"
# SDL 2 (under sdl12-compat) keeps a small record of each change of video mode past its end.
{ cat "$supp"; echo "leak:libSDL2-2.0.so"; } > "$out/lsan.supp"
export LSAN_OPTIONS=suppressions=$out/lsan.supp
cp "$(dirname "$icon")/../data/background.png" "$out/work/"

xvfb=
trap '[ -n "${game_pid:-}" ] && kill $game_pid 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null || true' EXIT
. "$(dirname "$0")/start_x.sh"
start_x 1024x768 "$out/xvfb.log" -br

# An audio driver that does not exist stands for a machine without a sound device.
(cd "$out/work" && SDL_AUDIODRIVER=none_here SDL_VIDEODRIVER=x11 exec "$game") >"$out/game.log" 2>&1 &
game_pid=$!
wid=$(timeout 30 xdotool search --sync --name '^Klavix$' | head -n 1)
[ -n "$wid" ] || { echo "FAIL: no window named Klavix appeared"; cat "$out/game.log"; exit 1; }
sleep 1
grep -q 'playing without sound' "$out/game.log" || { echo "FAIL: no line about playing without sound"; cat "$out/game.log"; exit 1; }

"$probe" icon Klavix "$out/icon.ppm" || { echo "FAIL: the window offers no icon"; exit 1; }
"$views" icon "$out/icon.ppm" "$icon" || { echo "FAIL: the window's icon is not the game's"; exit 1; }

# Waits until a capture of the window (k 2) or of the whole screen (fullscreen) is k times the
# game at (x, y), then checks it.
#   settle NAME k x y BARS [colours...]: compares with $out/window-lobby.ppm (2x at 0, 0)
# Without a window manager, SDL 2's fullscreen window (sdl12-compat) stays where the window
# was; it is put in the screen's corner, as a window manager would.
capture() {
  if [ "$2" = 2 ]; then
    "$probe" count Klavix 000000 "$out/$1.ppm" > /dev/null
  else
    for w in $(xdotool search --name '^Klavix$'); do xdotool windowmove "$w" 0 0; done
    "$probe" screen "$out/$1.ppm"
  fi
}
settle() {
  local name=$1 k=$2 x=$3 y=$4; shift 4
  for _ in $(seq 150); do  # a busy machine may take many seconds over the countdown
    sleep 0.2
    capture "$name" "$k"
    if "$views" "$out/window-lobby.ppm" 2 0 0 "$out/$name.ppm" "$k" "$x" "$y" "$@" > "$out/$name.txt"; then
      cat "$out/$name.txt"; return 0
    fi
  done
  echo "FAIL: $name"; cat "$out/$name.txt"; cat "$out/game.log"; exit 1
}

# The lobby in the window: the reference for everything after.
capture window-lobby 2
settle window-lobby 2 0 0 same FFFFFF:200
xdotool key F11
settle fullscreen-lobby 3 32 24 same FFFFFF:200
xdotool key alt+Return
settle window-again 2 0 0 same FFFFFF:200

# Both choose normal controls and keep holding; pim holds a (up) and draxel Down, so their
# trails run apart.
xdotool keydown 4 keydown Return keydown a keydown Down
settle window-match 2 0 0 present 00FF00:10 FFFF00:10
xdotool key F11
settle fullscreen-match 3 32 24 present 00FF00:10 FFFF00:10
xdotool keyup 4 keyup Return keyup a keyup Down
xdotool key F11
settle window-match-again 2 0 0 present 00FF00:10 FFFF00:10

# Closes the window and waits for the game to end with status 0.
close_game() {
  "$probe" close Klavix
  for _ in $(seq 100); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game_pid 2>/dev/null; then echo "FAIL: the game did not end when its window was closed"; exit 1; fi
  local status=0
  wait $game_pid || status=$?
  game_pid=
  cat "$out/game.log"
  [ "$status" -eq 0 ] || { echo "FAIL: exit status $status after closing the window"; exit 1; }
}
start_game() {
  (cd "$out/work" && SDL_AUDIODRIVER=none_here SDL_VIDEODRIVER=x11 exec "$game") >"$out/game.log" 2>&1 &
  game_pid=$!
  timeout 30 xdotool search --sync --name '^Klavix$' >/dev/null || { echo "FAIL: no window named Klavix appeared"; exit 1; }
  sleep 1
}
close_game
settings=$XDG_CONFIG_HOME/klavix/klavix.conf
grep -qx 'fullscreen = no' "$settings" || { echo "FAIL: the window is not remembered"; cat "$settings"; exit 1; }

# Fullscreen chosen, the game closed and started again: it starts in fullscreen.
start_game
xdotool key F11
settle fullscreen-chosen 3 32 24 same FFFFFF:200
close_game
grep -qx 'fullscreen = yes' "$settings" || { echo "FAIL: fullscreen is not remembered"; cat "$settings"; exit 1; }
start_game
settle fullscreen-at-start 3 32 24 same FFFFFF:200
close_game
echo "PASS: fullscreen and back with the picture intact, the game's icon, silent play, exit status 0; fullscreen remembered for the next start"
