#!/usr/bin/env bash
# The desktop game's pause in a real X window, with real key events and a second application
# taking the focus: Esc in a match stops the trails for as long as it is paused and costs no more
# CPU than the lobby; Esc goes on through a countdown; another window taking the focus pauses;
# the quit chord held through the focus change does not leave, pressed again it does. The window's
# class is the one the desktop entry names, so task bars match the two.
# Usage: pause.sh GAME XPROBE DESKTOP_ENTRY OUTDIR LSAN_SUPPRESSIONS
set -euo pipefail
game=$1 probe=$2 entry=$3 out=$4 supp=$5
rm -rf "$out"
mkdir -p "$out/work"
# The game keeps its settings where XDG_CONFIG_HOME says: here, never in the tester's own.
export XDG_CONFIG_HOME="$out/config"
{ cat "$supp"; echo "leak:libSDL2-2.0.so"; } > "$out/lsan.supp"
export LSAN_OPTIONS=suppressions=$out/lsan.supp

xvfb= game_pid= other=
trap '[ -n "$game_pid" ] && kill $game_pid 2>/dev/null; [ -n "$other" ] && kill $other 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null || true' EXIT
. "$(dirname "$0")/start_x.sh"
start_x 800x600 "$out/xvfb.log"

fail() { echo "FAIL: $*"; cat "$out/game.log"; exit 1; }

(cd "$out/work" && SDL_AUDIODRIVER=dummy exec "$game") >"$out/game.log" 2>&1 &
game_pid=$!
wid=$(timeout 30 xdotool search --sync --name '^Klavix$' | head -n 1)
[ -n "$wid" ] || fail "no window named Klavix appeared"
xdotool mousemove --window "$wid" 100 100

want=$(sed -n 's/^StartupWMClass=//p' "$entry")
class=$("$probe" class Klavix) || fail "the window has no class"
[ -n "$want" ] && [ "${class#* }" = "$want" ] ||
  fail "the window's class is '$class'; the desktop entry's StartupWMClass is '$want'"
echo "the window's name and class: $class"

# CPU seconds (user and system, in clock ticks) the game spends over a few seconds.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
cpu_over() { local a b; a=$(cpu_ticks); sleep "$1"; b=$(cpu_ticks); echo $((b - a)); }
count() { "$probe" count Klavix "$1" "$out/$2.ppm" 2>/dev/null || echo 0; }

sleep 3  # the splash
lobby_cpu=$(cpu_over 4)

# Both choose normal controls and keep holding; pim holds a (up), draxel Down. The lives markers
# (green and yellow, beside the window) appear when the match starts; the trails then grow until
# the first crash, almost three seconds in, so everything below happens before that.
xdotool keydown 4 keydown Return keydown a keydown Down
green=0
for _ in $(seq 150); do
  sleep 0.05
  green=$(count 00FF00 match-start)
  [ "$green" -ge 20 ] && break
done
[ "$green" -ge 20 ] || fail "the match did not start"
sleep 0.3
xdotool key Escape
sleep 0.5
count 00FF00 paused-1 >/dev/null
sleep 1
dimmed=$(count 00FF00 paused-2)
cmp -s "$out/paused-1.ppm" "$out/paused-2.ppm" || fail "the window changed while paused"
paused_cpu=$(cpu_over 4)
echo "CPU over 4 s: lobby $lobby_cpu ticks, paused $paused_cpu ticks"
[ "$paused_cpu" -le "$lobby_cpu" ] || fail "paused costs more CPU than the lobby"

xdotool key Escape
sleep 0.4
frozen=$(count 00FF00 countdown-1)
[ "$frozen" -gt "$dimmed" ] || fail "pim's trail is not dimmed under the pause screen ($frozen, paused $dimmed)"
sleep 1
[ "$(count 00FF00 countdown-2)" -eq "$frozen" ] || fail "the trails moved during the countdown"
# The countdown takes three seconds, longer on a busy machine.
moved=0
for _ in $(seq 100); do
  sleep 0.1
  moved=$(count 00FF00 going-on)
  [ "$moved" -gt "$frozen" ] && break
done
[ "$moved" -gt "$frozen" ] || fail "the trails did not go on after the countdown ($frozen, then $moved)"

# The quit chord, held in the match, means nothing there; then another application takes the
# focus, and the game pauses.
xdotool keydown 2 keydown 3
sleep 0.3
"$probe" other Other &
other=$!
sleep 1
count 00FF00 away-1 >/dev/null
sleep 0.5
away=$(count 00FF00 away-2)
cmp -s "$out/away-1.ppm" "$out/away-2.ppm" || fail "the game went on with another window in the focus"
[ "$away" -lt "$moved" ] || fail "no pause screen with another window in the focus"
xdotool windowfocus --sync "$wid"
sleep 1
kill -0 $game_pid 2>/dev/null || fail "the chord held through the focus change left the game"
xdotool keyup 2 keyup 3
sleep 0.3
kill -0 $game_pid 2>/dev/null || fail "the game ended on letting go of the chord"
xdotool keydown 2 keydown 3
for _ in $(seq 50); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
xdotool keyup 2 keyup 3 keyup 4 keyup Return keyup a keyup Down
kill -0 $game_pid 2>/dev/null && fail "the chord pressed again while paused did not leave"
status=0
wait $game_pid || status=$?
game_pid=
[ "$status" -eq 0 ] || fail "exit status $status"
cat "$out/game.log"
echo "PASS: Esc pauses and goes on through a countdown, cheaper than the lobby; a lost focus pauses; a chord held through it is up until pressed again; the window's class is the desktop entry's"
