# Sourced: starts an X server of our own on a screen of the given size and exports DISPLAY.
#   start_x WIDTHxHEIGHT LOGFILE [Xvfb options...]    sets $xvfb to the server's process id
# X servers of other users of this machine (their own /tmp, but one network namespace) listen
# on the same abstract sockets, and the first free display number is the same for all of them,
# so a client can reach someone else's server: the number is drawn from a wide range, and the
# server must answer with its own size before it is used. Without -noreset the server starts
# afresh whenever its last client leaves, and refuses whoever connects meanwhile: the game's
# SDL opens the display twice at start-up, so it would fail now and then.
start_x() {
  local size=$1 log=$2; shift 2
  local n
  for attempt in 1 2 3 4 5 6 7 8; do
    n=$((200 + RANDOM % 700))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset "$@" >"$log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$n" ] && break; kill -0 $xvfb 2>/dev/null || break; sleep 0.1; done
    if kill -0 $xvfb 2>/dev/null &&
       [ "$(DISPLAY=":$n" xdotool getdisplaygeometry 2>/dev/null | tr ' ' x)" = "$size" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    echo "X server attempt $attempt on :$n did not answer as itself; trying again"
    kill $xvfb 2>/dev/null || true
    wait $xvfb 2>/dev/null || true
    xvfb=
  done
  echo "FAIL: no X server of our own"; cat "$log"; return 1
}
