#!/usr/bin/env bash
# Makes the handheld archive from a handheld-profile build and checks it: klavix.gpe beside
# its data in one folder; unpacked and started where there is no button device, the game
# must report that and end with status 1, as the handheld profile does.
# Usage: check_handheld.sh BUILD OUT
set -euo pipefail
build=$(cd "$1" && pwd) out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

grep -q '^KLAVIX_HANDHELD:BOOL=ON' "$build/CMakeCache.txt" || fail "$build is not a handheld-profile build"
(cd "$build" && cpack -G TGZ -B "$out/pkg") >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
shopt -s nullglob
archives=("$out"/pkg/klavix-*-handheld.tar.gz)
[ ${#archives[@]} -eq 1 ] || fail "expected one klavix-*-handheld.tar.gz, found ${#archives[@]}"

files=$(tar -tzf "${archives[0]}" | grep -v '/$' | sort | tr '\n' ' ')
[ "$files" = "klavix/background.png klavix/klavix-computer.gpe klavix/klavix.gpe klavix/klavix.mus " ] ||
  fail "the archive holds: $files"
mkdir -p "$out/card"
tar -xzf "${archives[0]}" -C "$out/card"
[ -x "$out/card/klavix/klavix.gpe" ] || fail "klavix.gpe is not executable"
[ -x "$out/card/klavix/klavix-computer.gpe" ] || fail "klavix-computer.gpe is not executable"
grep -qx 'exec ./klavix.gpe --computer' "$out/card/klavix/klavix-computer.gpe" ||
  fail "klavix-computer.gpe does not start the game against the computer"

# A cross-compiled game cannot start here; a native one shows the handheld's start-up.
device=$(sed -n 's/^KLAVIX_BUTTON_DEVICE:STRING=//p' "$build/CMakeCache.txt")
if grep -q '^CMAKE_TOOLCHAIN_FILE' "$build/CMakeCache.txt"; then
  echo "cross-compiled: klavix.gpe not started"
elif [ ! -e "$device" ]; then
  status=0
  (cd "$out/card/klavix" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 30 ./klavix.gpe) \
    >"$out/gpe.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] && grep -qx 'GPIO OPEN FAIL' "$out/gpe.log" ||
    { cat "$out/gpe.log"; fail "without $device klavix.gpe must say so and end with status 1 (status $status)"; }
  # The second entry, run by a menu from another folder, starts the same game from its own.
  status=0
  (cd / && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 30 sh "$out/card/klavix/klavix-computer.gpe") \
    >"$out/computer-gpe.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] && grep -qx 'GPIO OPEN FAIL' "$out/computer-gpe.log" ||
    { cat "$out/computer-gpe.log"; fail "klavix-computer.gpe did not start the game (status $status)"; }
fi
echo "PASS: handheld archive ${archives[0]##*/}: klavix.gpe beside its data"
