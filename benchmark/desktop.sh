#!/usr/bin/env bash
# The desktop section of the benchmark: the game's lobby in a real window under Xvfb on desktops
# of several sizes, with each SDL 1.2 library present (the classic one and sdl12-compat), run
# twice: once as the game used to show it, a 16-bit window that SDL converts at every present
# (and SDL 2 behind sdl12-compat on its default path), and once as the game shows it now, in the
# desktop's own format, with a memset of the window's bytes timed after each present. Then the
# library's own floor: the same window opened by a bare program that only flips it, filled by the
# same timed memset (klavix_present_floor). Prints the table of CPU per present of the process.
#   desktop.sh full  <bench build> <desktop game>   four desktops, 300 presents, goals checked
#   desktop.sh quick <bench build> <desktop game>   the desktop of the goals (scale 8), 300 presents
#   desktop.sh small <bench build> <desktop game>   one small desktop, 60 presents, no goals
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
game=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
out=$build/desktop-logs
export XDG_DATA_HOME="$out/data"  # the game records every match; not into the user's folder
rm -rf "$out"
mkdir -p "$out/work"
# The game keeps its settings where XDG_CONFIG_HOME says: here, never in the tester's own.
export XDG_CONFIG_HOME="$out/config"
# The game's own background gives the lobby its usual picture.
cp "$(dirname "$game")/../data/background.png" "$out/work/" 2>/dev/null || true

if [ "$mode" = full ]; then
  desktops=(1024x768 1920x1080 2560x1440 3840x2160) presents=300 skip=100 goal=(--goal)
elif [ "$mode" = quick ]; then
  desktops=(3840x2160) presents=300 skip=100 goal=(--goal)
else
  desktops=(1024x768) presents=60 skip=30 goal=()
fi

# The libraries: whatever libSDL-1.2 the game finds by itself, and sdl12-compat from its own
# folder where it sits beside the classic library (Debian 12's libsdl1.2-compat).
libs=(default)
arch=$(cc -print-multiarch 2>/dev/null || true)
for dir in /usr/lib/"$arch"/sdl12-compat /usr/lib64/sdl12-compat /usr/lib/sdl12-compat; do
  if [ -n "$arch" ] && [ -e "$dir/libSDL-1.2.so.0" ]; then libs+=("$dir"); break; fi
done

xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null || true' EXIT
. "$(dirname "$0")/../tests/xvfb/start_x.sh"

# One run of the game, or of the floor program, until the probe has seen enough presents and asks
# it to quit. A game built with the sanitizers (./test's smoke run) measures here, it is not
# checked for leaks.
#   run LOG LIBDIR [VAR=VALUE...] PROGRAM [ARGUMENTS...]
run() {
  local log=$1 lib=$2; shift 2
  local libpath=()
  [ "$lib" = default ] || libpath=(LD_LIBRARY_PATH="$lib")
  (cd "$out/work" && env "${libpath[@]}" SDL_VIDEODRIVER=x11 \
     SDL_AUDIODRIVER=none_here LD_PRELOAD="$build/libklavix_present_probe.so" \
     ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 KLAVIX_PRESENT_LOG="$log" KLAVIX_PRESENTS=$presents \
     timeout 300 env "$@") > "$log.out" 2>&1 || { echo "the run for $log failed:"; cat "$log.out"; exit 1; }
}

rows=()
for size in "${desktops[@]}"; do
  start_x "$size" "$out/xvfb.log"
  for lib in "${libs[@]}"; do
    name=$size-$(basename "$lib")
    # Empty settings keep SDL 2 on its defaults: the game sets only what the player has not.
    run "$out/$name-old.log" "$lib" KLAVIX_WINDOW_BPP=16 SDL_RENDER_DRIVER= SDL_FRAMEBUFFER_ACCELERATION= "$game"
    run "$out/$name-new.log" "$lib" KLAVIX_TIME_MEMSET=1 "$game"
    # The floor opens exactly the window the game had.
    read -r _ w h bpp _ < <(grep -m1 '^W ' "$out/$name-new.log")
    run "$out/$name-floor.log" "$lib" KLAVIX_TIME_MEMSET=1 "$build/klavix_present_floor" "$w" "$h" "$bpp"
    rows+=("$size" "$out/$name-old.log" "$out/$name-new.log" "$out/$name-floor.log")
  done
  kill $xvfb; wait $xvfb 2>/dev/null || true; xvfb=
done
exec "$build/klavix_present_report" "${goal[@]}" "$skip" "${rows[@]}"
