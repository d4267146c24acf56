#!/usr/bin/env bash
# Keys as players press them, real X key events in a real window, with each SDL 1.2 library
# present (the one the game finds by itself, and sdl12-compat from its own folder where it sits
# beside the classic library):
#  - the lobby names each player's keys, Alt+Return switches the screen without choosing for
#    draxel, and a key of one's own from the settings file chooses where the default key no
#    longer does;
#  - on French and German keyboards the number row's keys choose and quit as on a US one;
#  - a key tapped down and up with no frame in between chooses in the lobby and turns once in
#    a match.
# What the window shows is read through the game's own drawing (window_check).
# Usage: keys.sh GAME XPROBE WINDOW_CHECK OUTDIR LSAN_SUPPRESSIONS
set -euo pipefail
game=$1 probe=$2 check=$3 out=$4 supp=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=start_x.sh
source "$here/start_x.sh"
mkdir -p "$out"
rm -rf "${out:?}"/*
# SDL 2 (under sdl12-compat) keeps a small record of each change of video mode past its end.
{ cat "$supp"; echo "leak:libSDL2-2.0.so"; } > "$out/lsan.supp"
export LSAN_OPTIONS=suppressions=$out/lsan.supp
xvfb= game_pid=
trap 'kill $xvfb 2>/dev/null || true; [ -n "$game_pid" ] && kill $game_pid 2>/dev/null || true' EXIT
start_x 800x600 "$out/xvfb.log"

libs=(default)
arch=$(cc -print-multiarch 2>/dev/null || true)
for dir in /usr/lib/"$arch"/sdl12-compat /usr/lib64/sdl12-compat /usr/lib/sdl12-compat; do
  if [ -n "$arch" ] && [ -e "$dir/libSDL-1.2.so.0" ]; then libs+=("$dir"); break; fi
done

fail() { echo "FAIL ($lib, $layout): $*"; [ -f "$out/game.log" ] && cat "$out/game.log"; exit 1; }

# Starts the game in a folder without pictures or music (a black field), with the settings file
# given, and waits for its window.
start_game() {
  rm -rf "$out/work" && mkdir -p "$out/work"
  local env=(SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data")
  [ "$lib" = default ] || env+=(LD_LIBRARY_PATH="$lib")
  (cd "$out/work" && exec env "${env[@]}" "$game" "$@") >"$out/game.log" 2>&1 &
  game_pid=$!
  local wid
  wid=$(timeout 30 xdotool search --sync --name '^Klavix$' | head -n 1)
  [ -n "$wid" ] || fail "no window named Klavix appeared"
  # Without a window manager the keyboard follows the pointer.
  xdotool mousemove --window "$wid" 100 100
}

# Waits until the game's window shows the lobby with the schemes and names given (window_check
# lobby's arguments).
lobby_shows() {
  local last=
  for _ in $(seq 100); do
    "$probe" count Klavix FFFFFF "$out/window.ppm" >/dev/null 2>&1 &&
      last=$("$check" lobby "$out/window.ppm" "$@" 2>/dev/null) && return 0
    sleep 0.1
  done
  echo "the lobby never showed: $* ($last)"
  return 1
}

# Waits until pim's trail on the field (not the lives markers beside it, in the same green) is at
# least five pixels long: a match runs.
pim_runs() {
  local x0 y0 x1 y1
  for _ in $(seq 100); do
    if "$probe" count Klavix 00FF00 "$out/window.ppm" >/dev/null 2>&1 &&
       read -r x0 y0 x1 y1 < <("$check" extent "$out/window.ppm" 00FF00) &&
       [ "$x0" != none ] && [ $((x1 - x0 + y1 - y0)) -ge 5 ]; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

stop_game() {
  "$probe" close Klavix
  local status=0
  for _ in $(seq 100); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
  wait $game_pid || status=$?
  game_pid=
  [ "$status" -eq 0 ] || fail "exit status $status"
}

for lib in "${libs[@]}"; do
  # --- US keyboard: the lobby names the keys; q from the settings file chooses, 4 does not ---
  layout=us
  setxkbmap us
  mkdir -p "$out/config/klavix"
  printf '# pim moves the normal controls\npim.normal = q\n' > "$out/config/klavix/klavix.conf"
  start_game
  lobby_shows none none q 5 return 1 || fail "the lobby does not name q, 5, return and 1"
  # Alt+Return switches to fullscreen and back, and is not draxel's Return: back in the window,
  # nobody has chosen.
  xdotool key alt+Return; sleep 1
  xdotool key alt+Return; sleep 1
  lobby_shows none none q 5 return 1 || fail "Alt+Return chose draxel's normal controls"
  xdotool keydown 4; sleep 0.3; xdotool keyup 4; sleep 0.3
  lobby_shows none none q 5 return 1 || fail "4 chose, but q is pim's key now"
  xdotool key --delay 0 q
  lobby_shows normal none q 5 return 1 || fail "a tap of q did not choose pim's normal controls"
  stop_game
  rm -f "$out/config/klavix/klavix.conf"
  echo "$lib: the lobby named the keys; q chose, 4 did not"

  # --- A tap in a match turns exactly once ---
  start_game
  lobby_shows none none 4 5 return 1 || fail "no lobby"
  xdotool key --delay 0 5 Return  # pim rotate controls, draxel normal controls: two taps
  pim_runs || fail "the taps of 5 and Return did not start a match"
  # draxel turns down; pim's turn-left control turns pim up, from heading right.
  xdotool key --delay 0 Down a
  sleep 0.6
  "$probe" count Klavix 00FF00 "$out/window.ppm" >/dev/null
  read -r x0 y0 x1 y1 < <("$check" extent "$out/window.ppm" 00FF00) || true
  stop_game
  # pim starts at (86, 111) heading right: one left turn leaves an L from there up (or, on a
  # slow machine where a crash began a new rally before the tap, a line up from the start). No
  # turn leaves a flat trail; two run left, past the start; three go down.
  [ "${y1:-}" -ge 110 ] && [ "$y1" -le 111 ] && [ "$y0" -le 100 ] && [ "$x0" -ge 86 ] ||
    fail "pim's trail spans ($x0, $y0)-($x1, $y1): the tap did not turn pim once"
  echo "$lib: a tap turned pim once: trail ($x0, $y0)-($x1, $y1)"

  # --- French and German keyboards: the number row by its place ---
  for layout in fr de; do
    setxkbmap "$layout"
    start_game --computer
    lobby_shows none normal 4 5 return 1 a,z,x,c none || fail "no lobby"
    xdotool key --delay 0 13  # the key marked 4 (X key code 13), tapped
    pim_runs || fail "the key marked 4 did not choose pim's normal controls"
    stop_game

    start_game
    lobby_shows none none 4 5 return 1 || fail "no lobby"
    xdotool keydown 11 keydown 12  # the keys marked 2 and 3, held together: quit
    status=0
    for _ in $(seq 50); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
    xdotool keyup 11 keyup 12
    kill -0 $game_pid 2>/dev/null && fail "the keys marked 2 and 3 did not quit"
    wait $game_pid || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "quit with status $status"
    echo "$lib, $layout: the keys marked 4, and 2 with 3, chose and quit"
  done
  setxkbmap us
done
echo "PASS: keys named, chosen, tapped and read by their place, with ${#libs[@]} SDL 1.2 libraries"
