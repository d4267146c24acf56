#!/usr/bin/env bash
# Network play through the project's delay and loss proxy on loopback (tools/net_proxy): two
# desktop programs, paced as for players, the computer in both seats. A whole match at 50 ms
# round trip with 1 % lost, and at 150 ms with +-10 ms jitter and 2 % lost: stalls per minute
# (goal 0), the rollback's depth (frames run again at once) in the middle and at most, the
# states' parting found by the hashes (goal 0), the bytes per second each way and the frames
# each machine waited for being ahead of the other (the catch-up; few, at the start). Then each
# machine on its own at 100, 200, 300 and 400 ms round trip with +-20 ms jitter and 3 % lost
# (60 s of play each, a whole match with full): its stalls per minute (goal 0) and its depth.
# Last, the largest round trip that plays a while without a stall, searched by steps of 50 ms.
#   net_match.sh <desktop build> quick|full [ROUND_TRIP_MS...]
# full: longer plays, finer steps; round trips given: only the long rows, at those.
set -euo pipefail
build=$(cd "$1" && pwd)
run=${2:-quick}
shift $(($# < 2 ? $# : 2))
long_trips=("$@")
game=$build/game/klavix
proxy=$build/tools/net_proxy
out=$build/net-match
[ -x "$game" ] && [ -x "$proxy" ] || { echo "net_match.sh: no $game or $proxy (targets klavix, net_proxy)"; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The host leaves the machine's router alone: the match runs on loopback.
export KLAVIX_NO_PORT_MAPPING=1
FRAME_RATE=40
port=$((33000 + ($$ % 2000) * 4))  # each play the next four ports up
rm -rf "$out"
mkdir -p "$out"

# Waits until FILE holds TEXT, at most SECONDS; false when it never does.
wait_for() {  # wait_for FILE TEXT SECONDS
  local until=$((SECONDS + $3))
  while [ $SECONDS -lt $until ]; do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# One network play through the proxy, until each side has saved a match (or SECONDS pass, 0:
# until the match's end, at most 180 s); prints "frames seconds stalls-per-minute median
# largest parted bytes-to-host/s bytes-to-joiner/s caught-up", the worse machine's where they
# differ, the catch-up as the host's/the joiner's.
play() {  # play NAME ONE_WAY_MS JITTER_MS LOSS_PERCENT SECONDS PORT
  local dir=$out/$1 limit=$5 port=$6 p
  mkdir -p "$dir/host" "$dir/joiner"
  "$proxy" $((port + 2)) "$port" "$2" "$3" "$4" 1 600 > "$dir/proxy.txt" 2>&1 &
  local relay=$!
  for p in host joiner; do
    mkdir -p "$dir/$p/data" "$dir/$p/config"
  done
  (cd "$dir/host" && XDG_DATA_HOME="$dir/host/data" XDG_CONFIG_HOME="$dir/host/config" \
     exec "$game" --host="$port" --computer > out.txt 2>&1) &
  local host=$!
  wait_for "$dir/host/out.txt" "waiting for an opponent" 20 || { echo "net_match.sh: the host did not start"; cat "$dir/host/out.txt"; exit 1; }
  (cd "$dir/joiner" && XDG_DATA_HOME="$dir/joiner/data" XDG_CONFIG_HOME="$dir/joiner/config" \
     exec "$game" --join=127.0.0.1:$((port + 2)) --computer > out.txt 2>&1) &
  local joiner=$!
  wait_for "$dir/joiner/out.txt" "playing draxel" 20 || { echo "net_match.sh: the joiner did not connect"; cat "$dir/joiner/out.txt"; exit 1; }
  local began=$SECONDS until=$((SECONDS + (limit > 0 ? limit : 180)))
  while [ $SECONDS -lt $until ]; do
    if [ "$limit" -eq 0 ] && [ -n "$(ls "$dir/host/data/klavix/replays" 2>/dev/null)" ] &&
       [ -n "$(ls "$dir/joiner/data/klavix/replays" 2>/dev/null)" ]; then
      break
    fi
    sleep 0.5
  done
  local took=$((SECONDS - began))
  kill -TERM "$host" 2>/dev/null || true
  wait "$host" || true
  wait_for "$dir/joiner/out.txt" "the network match ran" 10 || true
  kill -TERM "$joiner" 2>/dev/null || true
  wait "$joiner" || true
  kill -TERM "$relay" 2>/dev/null || true
  wait "$relay" || true
  [ "$took" -gt 0 ] || took=1
  cat "$dir/host/out.txt" "$dir/joiner/out.txt" | grep 'the network match ran' |
    sed -E 's/.*ran ([0-9]+) frames; it waited ([0-9]+) times.*catch up ([0-9]+) frames.*ran at most ([0-9]+) frames again at once \(([0-9]+) in the middle\); the states parted ([0-9]+) times.*/\1 \2 \4 \5 \6 \3/' |
    awk -v rate=$FRAME_RATE -v took="$took" -v proxy="$dir/proxy.txt" '
      { frames = $1 > frames ? $1 : frames
        perm = 60 * rate * $2 / ($1 > 0 ? $1 : 1); spm = perm > spm ? perm : spm
        largest = $3 > largest ? $3 : largest; median = $4 > median ? $4 : median
        parted = $5 > parted ? $5 : parted; eased = eased (n ? "/" : "") $6; n++
        each[n] = perm; mid[n] = $4; most[n] = $3 }
      END {
        while ((getline line < proxy) > 0)
          if (line ~ /passed \(/) { split(line, w, "[()]"); split(w[2], a, " "); split(w[4], b, " ") }
        if (n < 2) { print "- - - - - - - - - - - - - - -"; exit }
        printf "%d %d %.1f %d %d %d %d %d %s %.1f %.1f %d/%d %d/%d\n", frames, took, spm, median, largest, parted,
               a[1] / took, b[1] / took, eased, each[1], each[2], mid[1], most[1], mid[2], most[2] }
'
}

row() {  # row LABEL VALUES...
  printf '%-34s %7s %7s %10s %7s %8s %7s %12s %12s %10s\n' "$@"
}
row "round trip, jitter, loss" frames seconds "stalls/min" "depth:" largest parted "bytes/s in" "bytes/s out" "caught up"
row "" "" "" "(goal 0)" middle "" "(goal 0)" "to the host" "to the joiner" "host/joiner"
missed=()
[ ${#long_trips[@]} -gt 0 ] ||
for c in "50 ms, 1 % lost|25 0 1" "150 ms +-10 ms, 2 % lost|75 10 2"; do
  label=${c%%|*}
  read -r one_way jitter loss <<< "${c#*|}"
  port=$((port + 4))
  read -r frames took spm median largest parted up down eased _ < <(play "rt$((2 * one_way))" "$one_way" "$jitter" "$loss" 0 "$port")
  row "$label" "$frames" "$took" "$spm" "$median" "$largest" "$parted" "$up" "$down" "$eased"
  [ "$spm" = "0.0" ] || missed+=("stalls at $label: $spm a minute")
  [ "$parted" = 0 ] || missed+=("the states parted at $label: $parted times")
done

# Each machine on its own at long round trips: the one ahead in time rolls back more, and waits
# first. Stalls a minute and the depth, host's and joiner's.
echo
side() {  # side LABEL HOST JOINER
  printf '%-34s %14s %14s %12s\n' "$@"
}
if [ "$run" = full ]; then seconds=0; else seconds=60; fi
side "round trip +-20 ms, 3 % lost" "host" "joiner" "caught up"
side "stalls/min (goal 0), depth" "middle/most" "middle/most" "host/joiner"
[ ${#long_trips[@]} -gt 0 ] || long_trips=(100 200 300 400)
for rt in "${long_trips[@]}"; do
  port=$((port + 4))
  read -r frames took _ _ _ parted _ _ eased spm_h spm_j depth_h depth_j < <(play "long$rt" $((rt / 2)) 20 3 "$seconds" "$port")
  side "$rt ms: $frames frames, $took s" "$spm_h, $depth_h" "$spm_j, $depth_j" "$eased"
  [ "$spm_h" = "0.0" ] && [ "$spm_j" = "0.0" ] || missed+=("stalls at $rt ms +-20 ms, 3 % lost: $spm_h/$spm_j a minute")
  [ "$parted" = 0 ] || missed+=("the states parted at $rt ms: $parted times")
done
echo

# The search: no loss and no jitter, each round trip played a while; the last without a stall.
if [ "$run" = full ]; then seconds=30 step=25; else seconds=12 step=50; fi
best=none
[ $# -eq 0 ] || seconds=0  # only the long rows
for ((rt = 100; seconds > 0 && rt <= 600; rt += step)); do
  port=$((port + 4))
  read -r frames took spm _ largest _ _ _ _ _ < <(play "search$rt" $((rt / 2)) 0 0 "$seconds" "$port")
  echo "round trip $rt ms: $spm stalls a minute over $took s, at most $largest frames run again"
  [ "$spm" = "0.0" ] || break
  best=$rt
done
[ $# -gt 0 ] || echo "the largest round trip that played $seconds s without a stall: $best ms"
for m in "${missed[@]}"; do
  echo "goal missed: $m"
done
