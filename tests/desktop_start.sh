#!/usr/bin/env bash
# The desktop game started where no display answers: each start ends at once with status 1,
# its first line on standard output and one line naming the reason on standard error, opens no
# window, and writes nothing else to the terminal: no escape sequence of a text-mode driver. With each
# SDL 1.2 library present: the classic one, and sdl12-compat where it sits in its own folder
# (Debian 12's libsdl1.2-compat; on Debian 13 it is the library itself).
# Usage: desktop_start.sh GAME OUTDIR
set -euo pipefail
game=$1 out=$2
# The game records every match and reads its settings file: both in the test's own folder.
export XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config"
rm -rf "$out"
mkdir -p "$out"
# The game keeps its settings where XDG_CONFIG_HOME says: here, never in the tester's own.
export XDG_CONFIG_HOME="$out/config"
# The leak checker's list of the suppressions it used would be a line of its own on the terminal.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"

# A display number no X server holds, so the X connection fails as it would for a player.
n=4000
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
nowhere=":$n"

libs=(default)
arch=$(cc -print-multiarch 2>/dev/null || true)
for dir in /usr/lib/"$arch"/sdl12-compat /usr/lib64/sdl12-compat /usr/lib/sdl12-compat; do
  if [ -n "$arch" ] && [ -e "$dir/libSDL-1.2.so.0" ]; then libs+=("$dir"); break; fi
done

# case name | environment | the line
cases=(
  "x11 asked, display does not answer|SDL_VIDEODRIVER=x11 DISPLAY=$nowhere|^klavix: SDL video start failed: .+"
  "nothing asked, display does not answer|DISPLAY=$nowhere|^klavix: no graphical display: the display $nowhere did not answer$"
  "nothing asked, no display named|DISPLAY=|^klavix: no graphical display: DISPLAY is not set, and SDL found no screen of its own to open$"
  "nothing asked, no variable at all|-u DISPLAY|^klavix: no graphical display: DISPLAY is not set, and SDL found no screen of its own to open$"
)

failed=0
for lib in "${libs[@]}"; do
  libpath=
  [ "$lib" = default ] || libpath=$lib
  for c in "${cases[@]}"; do
    IFS='|' read -r name environment want <<<"$c"
    log="$out/${lib//[^a-z0-9]/_}-${name//[^a-z0-9]/_}"
    status=0
    # No framebuffer console either: on a desktop machine SDL could otherwise draw there.
    # XDG_RUNTIME_DIR unset, as in a login without a session: Wayland's library complains then.
    (cd "$out" && env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR $environment \
       ${libpath:+LD_LIBRARY_PATH=$libpath} SDL_AUDIODRIVER=dummy SDL_FBDEV=/nonexistent \
       timeout 30 "$game" </dev/null >"$log.out" 2>"$log.err") || status=$?
    mapfile -t lines < "$log.out"
    mapfile -t errors < "$log.err"
    problem=
    if [ "$status" -eq 124 ]; then
      problem="still running after 30 s: the game started without a display"
    elif [ "$status" -ne 1 ]; then
      problem="exit status $status, not 1"
    elif grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error' "$log.err"; then
      problem="a sanitizer report"
    elif grep -q $'\x1b' "$log.out" "$log.err"; then
      problem="an escape sequence reached the terminal"
    elif [ "${#lines[@]}" -ne 1 ] || [ "${lines[0]}" != here2 ]; then
      problem="the output is not here2 alone"
    elif [ "${#errors[@]}" -ne 1 ]; then
      problem="not one line on standard error"
    elif ! [[ "${errors[0]}" =~ $want ]]; then
      problem="the line does not name the reason"
    fi
    if [ -n "$problem" ]; then
      echo "FAIL: $lib: $name: $problem"
      head -c 2000 "$log.out" | cat -v; echo; head -c 4000 "$log.err" | cat -v
      failed=1
    else
      echo "ok: $lib: $name: ${errors[0]}"
    fi
  done
done
exit $failed
