#!/usr/bin/env bash
# The desktop game started where no display answers: each start ends at once with status 1 and
# one line naming the reason, opens no window, and draws nothing in the terminal. With the
# classic SDL 1.2 the fallback is a text-mode driver, with sdl12-compat an off-screen one.
# Usage: desktop_start.sh GAME OUTDIR
set -euo pipefail
game=$1 out=$2
# The game records every match and reads its settings file: both in the test's own folder.
export XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config"
rm -rf "$out"
mkdir -p "$out"

# A display number no X server holds, so the X connection fails as it would for a player.
n=4000
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
nowhere=":$n"

# case name | environment | what the line must say
cases=(
  "x11 asked, display does not answer|SDL_VIDEODRIVER=x11 DISPLAY=$nowhere|^SDL video start failed: .+"
  "nothing asked, display does not answer|DISPLAY=$nowhere|no graphical display: SDL found only its .+|SDL video start failed: .+"
  "nothing asked, no display named|DISPLAY=|no graphical display: SDL found only its .+|SDL video start failed: .+"
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name environment want1 want2 <<<"$c"
  log="$out/${name//[^a-z0-9]/_}"
  status=0
  # No framebuffer console either: on a desktop machine SDL could otherwise draw there.
  (cd "$out" && env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY $environment SDL_AUDIODRIVER=dummy \
     SDL_FBDEV=/nonexistent timeout 30 "$game" </dev/null >"$log.out" 2>"$log.err") || status=$?
  # A text-mode driver writes its terminal set-up and reset before the line; the player's
  # terminal shows only the line, so that is what is compared.
  mapfile -t lines < <(sed -E 's/.*\x1b(\[[0-9;?]*[a-zA-Z]|[>=]|\][^\x07]*\x07|\([A-Z])//' "$log.out")
  problem=
  if [ "$status" -eq 124 ]; then
    problem="still running after 30 s: the game started without a display"
  elif [ "$status" -ne 1 ]; then
    problem="exit status $status, not 1"
  elif grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error' "$log.err"; then
    problem="a sanitizer report"
  elif [ "${#lines[@]}" -ne 2 ] || [ "${lines[0]}" != here2 ]; then
    problem="the output is not here2 and one line"
  elif ! [[ "${lines[1]}" =~ $want1 ]] && ! [[ -n "$want2" && "${lines[1]}" =~ $want2 ]]; then
    problem="the line does not name the reason"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: $name: $problem"
    head -c 2000 "$log.out" | cat -v; echo; head -c 4000 "$log.err"
    failed=1
  else
    echo "ok: $name: ${lines[1]}"
  fi
done
exit $failed
