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

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
start=(./klavix.gpe)
if [ -n "$(cache CMAKE_TOOLCHAIN_FILE)" ]; then
  # Cross-compiled for the handheld: a 32-bit ARM program, and every object of the project's own
  # built for the ARM920T's instruction set, ARMv4T (the C library's start files linked into
  # the program are the root's own).
  header=$(readelf -h "$out/card/klavix/klavix.gpe")
  grep -q 'Class: *ELF32' <<<"$header" && grep -q 'Machine: *ARM$' <<<"$header" ||
    fail "klavix.gpe is not a 32-bit ARM program: $(grep -E 'Class|Machine' <<<"$header" | tr -s ' ')"
  objects=0
  while IFS= read -r -d '' o; do
    arch=$(readelf -A "$o" | sed -n 's/^ *Tag_CPU_arch: //p')
    [ "$arch" = v4T ] || fail "${o#"$build"/} is built for ${arch:-no given processor}, not ARMv4T"
    objects=$((objects + 1))
  done < <(find "$build" -name '*.o' -path '*/CMakeFiles/*' -print0)
  [ "$objects" -gt 0 ] || fail "no object files in $build"
  echo "klavix.gpe: 32-bit ARM; $objects objects of the project's own: Tag_CPU_arch v4T"
  # Started under the build's emulator when it has one, as the build ran its asset programs.
  qemu=$(cache KLAVIX_QEMU_ARM)
  root=$(cache KLAVIX_SYSROOT)
  start=()
  if [ -x "$qemu" ] && [ -n "$root" ]; then
    start=("$qemu" -L "$root" ./klavix.gpe)
  fi
fi

# Started, the game shows the handheld's start-up.
device=$(cache KLAVIX_BUTTON_DEVICE)
if [ ${#start[@]} -eq 0 ]; then
  echo "no emulator for the cross-compiled game: klavix.gpe not started"
elif [ ! -e "$device" ]; then
  status=0
  (cd "$out/card/klavix" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "${start[@]}") \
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
