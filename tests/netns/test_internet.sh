#!/usr/bin/env bash
# Network play through home routers: the real game on two machines of a small internet made of
# network namespaces (internet.sh), meeting at the real klavix-meet, each case a whole match of
# two computers whose replays must be the same bytes, and the way the machines met as expected.
#   test_internet.sh GAME MEET OTHER_SECRET LYING_POINT OUT [CASE...]
#   (OTHER_SECRET: tests/netns/other_secret.cpp; LYING_POINT: tests/netns/lying_point.cpp)
# Cases: punched (two routers that keep ports), relayed (the joiner's router draws a port for
# every destination), carrier (two homes behind a carrier's NAT each, both levels keeping ports),
# wrong_code (a joiner whose code holds another secret is refused in one line on each side),
# lying_point (a meeting point that hands the joiner to another host: both refuse each other).
# Skips with one line (status 77) where namespaces cannot be made.
set -uo pipefail
game=$(realpath "$1") meet=$(realpath "$2") recode=$(realpath "$3") liar=$(realpath "$4") out=$(realpath -m "$5")
shift 5
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(punched relayed carrier wrong_code lying_point)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/internet.sh"
if ! why=$(kx_can); then
  echo "SKIP: $why"
  exit 77
fi
trap kx_cleanup EXIT
rm -rf "$out" && mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; }

wait_for() {  # wait_for FILE TEXT SECONDS
  local until=$((SECONDS + $3))
  while [ $SECONDS -lt $until ]; do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# The internet, with the meeting point on it, and the homes of every case at once.
kx_internet
kx_in inet "$meet" --address=11.0.0.100 >"$out/meet.txt" 2>&1 &
kx_in inet ip addr add 11.0.0.101/32 dev lo
kx_in inet "$liar" 11.0.0.101 27651 >"$out/liar.txt" 2>&1 &

# One case: host in home A, joiner in home B. Prints nothing; says FAIL lines.
play() {  # play NAME A B EXPECTED_PATH [JOIN_CODE_EDIT]
  local name=$1 a=$2 b=$3 expected=$4 edit=${5:-} dir=$out/$1
  mkdir -p "$dir/host/data" "$dir/host/config" "$dir/joiner/data" "$dir/joiner/config"
  (cd "$dir/host" && XDG_DATA_HOME=$dir/host/data XDG_CONFIG_HOME=$dir/host/config \
     exec ip netns exec "${kx_prefix}h$a" "$game" --host --computer --meet=11.0.0.100 >out.txt 2>&1) &
  local host=$!
  if ! wait_for "$dir/host/out.txt" "join code " 15; then
    fail "$name: the host gave no code"; cat "$dir/host/out.txt"; kill "$host"; return
  fi
  local code
  code=$(sed -n 's/.*join code \([0-9a-z-]*\).*/\1/p' "$dir/host/out.txt" | tail -n 1)
  [ -z "$edit" ] || code=$($edit "$code")
  (cd "$dir/joiner" && XDG_DATA_HOME=$dir/joiner/data XDG_CONFIG_HOME=$dir/joiner/config \
     exec ip netns exec "${kx_prefix}h$b" "$game" --join="$code" --computer --meet=11.0.0.100 >out.txt 2>&1) &
  local joiner=$!
  if [ "$expected" = refused ]; then
    wait_for "$dir/joiner/out.txt" "code does not match" 20 || fail "$name: the joiner was not refused"
    wait_for "$dir/host/out.txt" "code does not match" 5 || fail "$name: the host did not say it refused"
    grep -q "klavix: playing" "$dir/joiner/out.txt" && fail "$name: the joiner played on a wrong code"
  else
    local until=$((SECONDS + 240))
    while [ $SECONDS -lt $until ]; do
      [ -n "$(ls "$dir/host/data/klavix/replays" 2>/dev/null)" ] && [ -n "$(ls "$dir/joiner/data/klavix/replays" 2>/dev/null)" ] && break
      sleep 0.5
    done
  fi
  kill -TERM "$host" 2>/dev/null; wait "$host" 2>/dev/null
  wait_for "$dir/joiner/out.txt" "the network match ran" 10
  kill -TERM "$joiner" 2>/dev/null; wait "$joiner" 2>/dev/null
  [ "$expected" = refused ] && { echo "$name: refused on both sides"; return; }
  local h j
  h=$(ls "$dir/host/data/klavix/replays" 2>/dev/null | head -n 1)
  j=$(ls "$dir/joiner/data/klavix/replays" 2>/dev/null | head -n 1)
  if [ -z "$h" ] || [ -z "$j" ]; then
    fail "$name: no whole match was saved on both machines"
  elif ! cmp -s "$dir/host/data/klavix/replays/$h" "$dir/joiner/data/klavix/replays/$j"; then
    fail "$name: the two machines saved different replays"
  fi
  for side in host joiner; do
    grep -q "met $expected" "$dir/$side/out.txt" ||
      fail "$name: the $side did not say the machines met $expected: $(grep -o 'met [a-z]* in [0-9]* ms' "$dir/$side/out.txt")"
  done
  grep -i 'sanitizer\|runtime error' "$dir"/*/out.txt && fail "$name: a sanitizer spoke"
  echo "$name: $(grep -ho 'met [a-z]* in [0-9]* ms' "$dir/joiner/out.txt" | head -n 1) (joiner)"
}

other_secret() {  # the same room with another secret
  "$recode" "$1"
}

# A host in home A and another in home C at a meeting point that lies; the joiner in home B asks
# for A's room and is handed to C's host, which holds another secret.
lied_to() {  # lied_to A B C
  local dir=$out/lying_point a=$1 b=$2 c=$3 side
  for side in host other joiner; do mkdir -p "$dir/$side/data" "$dir/$side/config"; done
  start_side() {  # start_side SIDE HOME ARGS...
    local side=$1 home=$2
    shift 2
    (cd "$dir/$side" && XDG_DATA_HOME=$dir/$side/data XDG_CONFIG_HOME=$dir/$side/config \
       exec ip netns exec "${kx_prefix}h$home" "$game" --computer --meet=11.0.0.101 "$@" >out.txt 2>&1) &
  }
  start_side host "$a" --host
  local host=$!
  wait_for "$dir/host/out.txt" "join code " 15 || { fail "lying_point: the host gave no code"; return; }
  start_side other "$c" --host
  local other=$!
  wait_for "$dir/other/out.txt" "join code " 15 || { fail "lying_point: the other host gave no code"; return; }
  local code
  code=$(sed -n 's/.*join code \([0-9a-z-]*\).*/\1/p' "$dir/host/out.txt" | tail -n 1)
  start_side joiner "$b" --join="$code"
  local joiner=$!
  wait_for "$dir/joiner/out.txt" "code does not match" 20 || fail "lying_point: the joiner was not refused"
  wait_for "$dir/other/out.txt" "code does not match" 5 || fail "lying_point: the other host did not refuse the joiner"
  grep -q "klavix: playing" "$dir"/*/out.txt && fail "lying_point: a machine played"
  kill -TERM "$host" "$other" "$joiner" 2>/dev/null
  wait "$host" "$other" "$joiner" 2>/dev/null
  echo "lying_point: refused on both sides"
}

n=0
pids=()
for c in "${cases[@]}"; do
  n=$((n + 2))
  case "$c" in
    punched) kx_home $((n - 1)) keep; kx_home $n keep; play punched $((n - 1)) $n punched >"$out/$c.log" 2>&1 & ;;
    relayed) kx_home $((n - 1)) keep; kx_home $n random; play relayed $((n - 1)) $n relayed >"$out/$c.log" 2>&1 & ;;
    carrier) kx_home $((n - 1)) carrier; kx_home $n carrier; play carrier $((n - 1)) $n punched >"$out/$c.log" 2>&1 & ;;
    wrong_code) kx_home $((n - 1)) keep; kx_home $n keep; play wrong_code $((n - 1)) $n refused other_secret >"$out/$c.log" 2>&1 & ;;
    lying_point) n=$((n + 1)); kx_home $((n - 2)) keep; kx_home $((n - 1)) keep; kx_home $n keep
      lied_to $((n - 2)) $((n - 1)) $n >"$out/$c.log" 2>&1 & ;;
    *) echo "unknown case $c"; exit 2 ;;
  esac
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
cat "$out"/*.log
! grep -q '^FAIL' "$out"/*.log
