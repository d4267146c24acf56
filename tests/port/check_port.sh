#!/usr/bin/env bash
# The port checked without a device: unpacks klavix.zip into a stand-in device (a card laid out
# as PortMaster's, a stand-in control file defining what the launch script uses, with the
# device's pad mapping, and a Debian 11 root of the architecture as the device's own system with
# SDL 2) and runs its launch scripts under user-mode QEMU with SDL's dummy video driver.
# Stand-in pads are SDL 2 joysticks numbered as three real devices number their buttons (a
# Rockchip device, A button 1; an H700 device; an Xbox 360 pad as a second pad), read by the
# game through the mappings as on a device. From what the game drew it checks: the lobby fills
# each of four screens by the largest whole multiple, centred on black; with one pad both people
# choose and steer their own trails; with two pads each plays one seat; against the computer the
# pad plays the person; Select+Start (or Guide+Start), or SIGTERM as a launcher's exit hotkey
# sends it, ends the game with status 0 and the match kept as a replay; the host and join
# scripts play each other on one card. And the zip itself: both architectures, port.json's glibc the measured one
# and at most 2.30, gameinfo.xml, the licences, the launch scripts passing shellcheck, every
# ELF file's architecture and libraries.
# Usage: tests/port/check_port.sh aarch64|armhf   (after scripts/port-build; as root, which may
# register QEMU with binfmt_misc)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
arch=${1:?usage: $0 aarch64|armhf}
out=$(realpath -m -- "${KLAVIX_PORT_OUT:-$top/build/port}")
zip=$out/klavix.zip
GLIBC_AT_MOST=2.30
case "$arch" in
  aarch64) target=aarch64-linux-gnu qemu=qemu-aarch64 machine="ARM aarch64" ;;
  armhf) target=arm-linux-gnueabihf qemu=qemu-arm machine="ARM, EABI5" ;;
  *) echo "usage: $0 aarch64|armhf" >&2; exit 2 ;;
esac
[ -f "$zip" ] || { echo "FAIL: no $zip: run scripts/port-build first"; exit 1; }
toolchain=$("$top/scripts/port-root" toolchain)
root=$("$top/scripts/port-root" build "$arch")
device=$("$top/scripts/port-root" device "$arch")

# The launch scripts start the game themselves, so the kernel must hand ARM programs to QEMU.
if [ ! -e "/proc/sys/fs/binfmt_misc/$qemu" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "ARM programs do not start here: as root, run: update-binfmts --enable $qemu" >&2; exit 1; }
  echo "registering $qemu with binfmt_misc as root, so that ARM programs start under QEMU"
  [ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  update-binfmts --import "$qemu" >/dev/null 2>&1 || true
  [ -e "/proc/sys/fs/binfmt_misc/$qemu" ] || update-binfmts --enable "$qemu"
fi

box=$out/check-$arch
rm -rf -- "$box"
mkdir -p "$box/card/ports" "$box/share/PortMaster" "$box/shots"
unzip -q "$zip" -d "$box/card/ports"
game=$box/card/ports/klavix
fails=0
fail() { echo "FAIL: $*"; fails=1; }

echo "== the zip: one for both architectures, its port.json, gameinfo.xml, licences, scripts"
for a in aarch64 armhf; do
  [ -f "$game/klavix.$a" ] && [ -d "$game/libs.$a" ] || fail "the zip has no klavix.$a and libs.$a"
done
for f in README.md screenshot.png gameinfo.xml klavix.port.json licenses/LICENSE-klavix.txt crash.wav countdown.wav \
         match_over.wav; do
  [ -s "$game/$f" ] || fail "the zip has no klavix/$f"
done
[ ! -e "$game/klavix.gptk" ] || fail "the zip still carries a key map: the game reads the pads itself"
# The most recent glibc version any ELF file of the zip needs, measured here again.
newest=$(find "$game" -type f -print0 | while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  readelf -V --dyn-syms "$f" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/^GLIBC_//'
done | sort -uV | tail -n 1)
python3 - "$game" "$newest" "$GLIBC_AT_MOST" <<'PY' || fails=1
import json, sys, xml.etree.ElementTree as ET
game, newest, most = sys.argv[1:]
def v(s): return tuple(int(x) for x in s.split("."))
attr = json.load(open(f"{game}/klavix.port.json"))["attr"]
bad = []
if sorted(attr["arch"]) != ["aarch64", "armhf"]:
    bad.append(f"port.json names the architectures {attr['arch']}")
if attr["min_glibc"] != newest:
    bad.append(f"port.json's min_glibc is {attr['min_glibc']}, the ELF files need {newest}")
if v(attr["min_glibc"]) > v(most):
    bad.append(f"port.json's min_glibc {attr['min_glibc']} is more than {most}")
paths = sorted(g.findtext("path") for g in ET.parse(f"{game}/gameinfo.xml").getroot().findall("game"))
if paths != ["./Klavix Host.sh", "./Klavix Join.sh", "./Klavix vs Computer.sh", "./Klavix.sh"]:
    bad.append(f"gameinfo.xml lists {paths}")
for b in bad:
    print(f"FAIL: {b}")
if not bad:
    print(f"port.json: aarch64 and armhf, glibc {newest} as measured; gameinfo.xml: the four scripts")
sys.exit(1 if bad else 0)
PY
# Every library the zip carries has its licence beside it.
declare -A LICENCE_OF=(
  [libSDL-1.2.so.0]=sdl12-compat [libSDL_mixer-1.2.so.0]="SDL_mixer libmikmod"
  [libSDL_gfx.so.15]=libsdl-gfx1.2-5 [libSDL_image-1.2.so.0]=libsdl-image1.2 [libpng16.so.16]=libpng16-16
  [libjpeg.so.62]=libjpeg62-turbo [libtiff.so.5]=libtiff5 [libwebp.so.6]=libwebp6 [libjbig.so.0]=libjbig0
  [libdeflate.so.0]=libdeflate0 [libenet.so.7]=libenet7 [libsodium.so.23]=libsodium23
  [libminiupnpc.so.17]=libminiupnpc17 [libnatpmp.so.1]=libnatpmp1
)
for lib in "$game"/libs.*/*; do
  n=$(basename "$lib")
  [ -n "${LICENCE_OF[$n]:-}" ] || { fail "the zip carries $n, whose licence this check does not know"; continue; }
  for l in ${LICENCE_OF[$n]}; do
    [ -s "$game/licenses/LICENSE-$l.txt" ] || fail "the zip carries $n without licenses/LICENSE-$l.txt"
  done
done
for s in "Klavix.sh" "Klavix vs Computer.sh" "Klavix Host.sh" "Klavix Join.sh"; do
  [ -x "$box/card/ports/$s" ] || fail "the zip has no launch script $s"
  shellcheck "$box/card/ports/$s" || fail "shellcheck finds fault with $s"
done
[ "$fails" -eq 0 ] || exit 1

echo "== ELF files of the zip for $arch"
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  name=${f#"$box/card/ports/"}
  file -b "$f" | grep -q "$machine" || { fail "$name is not for $arch: $(file -b "$f")"; continue; }
  for lib in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case "$lib" in libstdc++*) fail "$name needs $lib"; continue ;; esac
    [ -e "$game/libs.$arch/$lib" ] || [ -e "$device/usr/lib/$target/$lib" ] || [ -e "$device/lib/$target/$lib" ] ||
      fail "$name needs $lib, neither in the zip nor in the device's system"
  done
  echo "$name: $arch, no libstdc++, its libraries there"
done < <(find "$game/klavix.$arch" "$game/libs.$arch" -type f -print0)
# Nothing the device itself provides.
for lib in "$game/libs.$arch"/*; do
  n=$(basename "$lib")
  case "$n" in libc.so*|libm.so*|libdl.so*|libpthread.so*|ld-linux*|libSDL2*|libEGL*|libGLES*|libGL.so*|libgbm*|libdrm*|libmali*)
    fail "the zip carries $n, which the device provides" ;;
  esac
  if [ -e "$device/usr/lib/$target/$n" ] || [ -e "$device/lib/$target/$n" ]; then
    fail "the zip carries $n, which the device's system holds"
  fi
done
[ "$fails" -eq 0 ] || exit 1

# The test preloads, built for the device against the same root as the game: frames saved at
# each present and pacing removed; the device's pads, below sdl12-compat.
# LD_PRELOAD ends a name at a space: they are kept where no space is.
preloads=$(mktemp -d)
trap 'rm -rf -- "$preloads"' EXIT
"$toolchain/bin/$target-gcc" --sysroot="$root" -shared -fPIC -O1 -D_GNU_SOURCE \
  -I"$root/usr/include/SDL" -I"$root/usr/include/$target/SDL" "$top/tests/e2e/preload.c" \
  -o "$preloads/preload.so" -lSDL -lSDL_gfx -ldl -lpthread
"$toolchain/bin/$target-gcc" --sysroot="$root" -shared -fPIC -O1 -Wall -Werror "$top/tests/port/device_pads.c" \
  -o "$preloads/device_pads.so" -ldl

# The stand-in pads, as each device numbers its buttons, axes and hats ("TYPE AXES BUTTONS HATS
# [axis rests]"), and each one's line in the controller list as PortMaster gives it, with the
# stand-in's GUID: 28 zeros, 76 and TYPE.
declare -A PAD MAPPING
PAD[rockchip]="0 4 17 0"
MAPPING[rockchip]="retrogame_joypad,a:b1,b:b0,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,back:b8,start:b9,leftstick:b11,rightstick:b12,dpup:b13,dpdown:b14,dpleft:b15,dpright:b16,leftx:a0,lefty:a1,rightx:a2,righty:a3,platform:Linux,"
PAD[h700]="8 4 16 1"
MAPPING[h700]="Deeplay-keys,a:b3,b:b4,x:b6,y:b5,leftshoulder:b7,rightshoulder:b8,lefttrigger:b13,righttrigger:b14,guide:b9,start:b10,back:b11,dpup:h0.1,dpleft:h0.8,dpright:h0.2,dpdown:h0.4,volumedown:b1,volumeup:b2,leftx:a0,lefty:a1,leftstick:b12,rightx:a2,righty:a3,rightstick:b15,platform:Linux,"
PAD[xbox]="9 6 11 1 a2=-32768 a5=-32768"
MAPPING[xbox]="Xbox 360 Controller,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,back:b6,start:b7,guide:b8,leftstick:b9,rightstick:b10,lefttrigger:a2,righttrigger:a5,leftx:a0,lefty:a1,rightx:a3,righty:a4,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,platform:Linux,"

# The stand-in control file: what the launch script takes from PortMaster. PADS: the devices'
# pads plugged in, in order.
control() {  # control W H PAD...
  local w=$1 h=$2 config="" pads="" name
  shift 2
  for name; do
    config+=$(printf '000000000000000000000000000076%02x,%s' "${PAD[$name]%% *}" "${MAPPING[$name]}")$'\n'
    pads+="${pads:+;}${PAD[$name]}"
  done
  # Each mapping's GUID is the stand-in's: the type, as two hex digits.
  printf '%s' "$config" > "$box/controllers.txt"
  cat > "$box/share/PortMaster/control.txt" <<CONTROL
directory="${box#/}/card"
DEVICE_ARCH=$arch
CFW_NAME=StandIn
ESUDO=
sdl_controllerconfig="\$(cat "$box/controllers.txt")"
DISPLAY_WIDTH=$w
DISPLAY_HEIGHT=$h
get_controls() { :; }
pm_platform_helper() { :; }
pm_finish() { echo finished > "$box/pm_finish.log"; }
CONTROL
  device_pads=$pads
}

# Runs a launch script in the stand-in device, its pads' presses from $box/pads.txt; its status
# in $status.
launch() {  # launch SCRIPT
  rm -f "$box/pm_finish.log" "$box/shots"/*
  set +e
  # Debian 11's SDL 2 crashes shutting its joysticks down where no udev runs, as here; the
  # devices run udev. SDL 2 drops pad presses while no window of the program has the input
  # focus, and its dummy video driver never gives its window the focus; a device's does.
  (cd "$box" && env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$box" XDG_DATA_HOME="$box/share" \
     SDL_JOYSTICK_DISABLE_UDEV=1 SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QEMU_LD_PREFIX="$device" \
     QEMU_SET_ENV="LD_PRELOAD=$preloads/preload.so:$preloads/device_pads.so" KLAVIX_SHOT_DIR="$box/shots" \
     KLAVIX_SHOT_FRAMES="$shot_frames" KLAVIX_DEVICE_PADS="$device_pads" \
     KLAVIX_DEVICE_PAD_SCRIPT="$box/pads.txt" KLAVIX_QUIT_AT_FRAME="$quit_at" \
     timeout 300 "$box/card/ports/$1" > "$box/launch.log" 2>&1)
  status=$?
  set -e
  [ -f "$box/pm_finish.log" ] || { echo "FAIL: $1 did not reach pm_finish"; cat "$box/launch.log"; exit 1; }
}

echo "== the lobby at four screen sizes; Select+Start on the pad leaves"
# The binaries as an unzip that keeps no modes leaves them: the launch script makes them
# executable.
chmod -x "$game/klavix.aarch64" "$game/klavix.armhf"
echo "8 1000 0 b8 b9" > "$box/pads.txt"
shot_frames=5,100 quit_at=200
reference=
for size in 480x320:1 640x480:2 720x720:2 1280x720:3; do
  w=${size%%x*} rest=${size#*x}
  h=${rest%%:*} k=${rest#*:}
  control "$w" "$h" rockchip
  launch Klavix.sh
  [ "$status" -eq 0 ] || { echo "FAIL: at ${w}x$h the game ended with status $status"; cat "$game/log.txt"; exit 1; }
  [ -f "$box/shots/frame-5.bmp" ] || { echo "FAIL: at ${w}x$h nothing was shown"; cat "$game/log.txt"; exit 1; }
  [ ! -f "$box/shots/frame-100.bmp" ] || { echo "FAIL: at ${w}x$h Select+Start did not end the game"; exit 1; }
  cp "$box/shots/frame-5.bmp" "$box/lobby-${w}x$h.bmp"
  python3 "$top/tests/port/frames.py" placed "$box/lobby-${w}x$h.bmp" "$w" "$h" "$k" ${reference:+"$reference"}
  [ -n "$reference" ] || reference=$box/lobby-${w}x$h.bmp
done
[ -d "$game/conf" ] && [ -d "$game/save" ] || { echo "FAIL: the port's settings and replay folders were not made"; exit 1; }

# Each case: what it shows | launch script | the pads plugged in | presses, lines "FIRST LAST PAD
# INPUT..." separated by ';' (bN a button held, aN=V an axis, hN=V a hat; in the device's
# numbers) | how the case ends: the stand-in's quit at frame 161, the pad's chord, or SIGTERM to
# the game after frame 200 | pim's and
# draxel's trails at frame 160 (up, down, on, computer).
# Chosen in frames 1-10, steered from 11: by frame 160 the match has run long enough for ten
# pixels of trail.
CASES=(
  "one Rockchip pad, two people: L1 and R1 choose, the d-pad steers pim, A (button 1, south) draxel|Klavix.sh|rockchip|1 10 0 b4 b5;11 400 0 b13 b1|quit|up down"
  "one H700 pad, two people: L2 and R1 choose, the d-pad's hat steers pim, Y (north) draxel; volume down held does nothing|Klavix.sh|h700|1 10 0 b13 b8 b1;11 400 0 h0=1 b5 b1|quit|up up"
  "one H700 pad: the right stick held up, the stick presses, the volume buttons, Select and Guide alone steer no one|Klavix.sh|h700|1 10 0 b7 b8;11 400 0 h0=1 b3 a3=-32767 b12 b15 b1 b2 b11 b9|quit|up down"
  "a Rockchip pad and an Xbox pad: A (button 1) chooses for pim and the stick steers; the Xbox pad's B (button 1) chooses rotate for draxel, in which its d-pad right does nothing|Klavix.sh|rockchip xbox|1 10 0 b1;1 10 1 b1;11 400 0 a1=-32767;11 400 1 h0=2|quit|up on"
  "against the computer, one H700 pad: A (button 3) chooses, the stick steers pim|Klavix vs Computer.sh|h700|1 10 0 b3;11 400 0 a1=-32767|quit|up computer"
  "Select+Start on a Rockchip pad in a match: the game ends, the match kept|Klavix.sh|rockchip|1 10 0 b4 b5;11 400 0 b13 b1;200 260 0 b8 b9|chord|up down"
  "Guide+Start on an H700 pad against the computer in a match: the game ends, the match kept|Klavix vs Computer.sh|h700|1 10 0 b3;11 400 0 a1=-32767;200 260 0 b9 b10|chord|up computer"
  "Back+Start on the Xbox pad, the second one, in a match: the game ends|Klavix.sh|rockchip xbox|1 10 0 b1;1 10 1 b0;11 400 0 a1=-32767;11 400 1 h0=4;200 260 1 b6 b7|chord|up down"
  "SIGTERM, as a launcher's exit hotkey sends it, in a match: the game ends, the match kept|Klavix vs Computer.sh|rockchip|1 10 0 b1;11 400 0 a1=-32767|term|up computer"
)
replays=$game/save/klavix/replays
for c in "${CASES[@]}"; do
  IFS='|' read -r what script pads presses ending ways <<< "$c"
  echo "== $what"
  tr ';' '\n' <<< "$presses" > "$box/pads.txt"
  # shellcheck disable=SC2086  # the pads' names, one word each
  control 640 480 $pads
  rm -rf -- "$replays"
  watcher=
  if [ "$ending" = quit ]; then
    shot_frames=160 quit_at=161
  else
    shot_frames=160,200,400 quit_at=600
  fi
  if [ "$ending" = term ]; then
    rm -f "$box/shots"/*  # the last case's frames are not this one's
    (for _ in $(seq 1500); do [ -f "$box/shots/frame-200.bmp" ] && break; sleep 0.2; done
     pid=$(pgrep -f -- "$game/klavix.$arch" | head -n 1)
     [ -n "$pid" ] && kill -TERM "$pid") &
    watcher=$!
  fi
  launch "$script"
  [ -z "$watcher" ] || wait "$watcher" || { echo "FAIL: the game was not there to be sent SIGTERM"; exit 1; }
  [ "$status" -eq 0 ] || { echo "FAIL: the game ended with status $status"; cat "$game/log.txt"; exit 1; }
  [ -f "$box/shots/frame-160.bmp" ] || { echo "FAIL: the match never reached frame 160"; cat "$game/log.txt"; exit 1; }
  # shellcheck disable=SC2086  # pim's and draxel's ways
  python3 "$top/tests/port/frames.py" trails "$box/shots/frame-160.bmp" 640 480 2 $ways
  case "$pads" in
    *" "*) grep -q 'gamepad 1 .* plays pim' "$game/log.txt" && grep -q 'gamepad 2 .* plays draxel' "$game/log.txt" ||
             { echo "FAIL: the two pads were not given to pim and draxel"; cat "$game/log.txt"; exit 1; } ;;
    *) if [ "$script" = Klavix.sh ]; then
         grep -q 'gamepad 1 .* plays both' "$game/log.txt" ||
           { echo "FAIL: the one pad was not shared"; cat "$game/log.txt"; exit 1; }
       fi ;;
  esac
  if [ "$ending" != quit ]; then
    [ ! -f "$box/shots/frame-400.bmp" ] || { echo "FAIL: the game went on after the $ending"; exit 1; }
    n=$(find "$replays" -name 'klavix-*.replay' -size +0 2>/dev/null | wc -l)
    [ "$n" -eq 1 ] || { echo "FAIL: $n replays written, not the match's one"; cat "$game/log.txt"; exit 1; }
    echo "the game ended with status 0 before frame 400; the match's replay written"
  fi
done
echo "== Klavix Host.sh and Klavix Join.sh on one card: the joiner reaches the host at host.txt's address"
# Paced as on a device, so the host still waits when the emulated joiner has started; host.txt
# keeps the joiner from asking the network by broadcast.
control 640 480 rockchip
: > "$box/pads.txt"
echo "127.0.0.1" > "$game/host.txt"
network() {  # network SCRIPT LAST_FRAME: runs a network script in the stand-in device
  (cd "$box" && env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$box" XDG_DATA_HOME="$box/share" \
     SDL_JOYSTICK_DISABLE_UDEV=1 SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
     QEMU_LD_PREFIX="$device" QEMU_SET_ENV="LD_PRELOAD=$preloads/preload.so:$preloads/device_pads.so" \
     KLAVIX_KEEP_PACING=1 KLAVIX_DEVICE_PADS="$device_pads" KLAVIX_DEVICE_PAD_SCRIPT="$box/pads.txt" \
     KLAVIX_QUIT_AT_FRAME="$2" timeout 300 "$box/card/ports/$1" > /dev/null 2>&1)
}
set +e
network "Klavix Host.sh" 1200 &
hosting=$!
for _ in $(seq 300); do grep -q 'waiting for an opponent' "$game/log-host.txt" 2>/dev/null && break; sleep 0.2; done
network "Klavix Join.sh" 400
joined=$?
wait "$hosting"
hosted=$?
set -e
rm -f -- "$game/host.txt"
[ "$hosted" -eq 0 ] && [ "$joined" -eq 0 ] ||
  { echo "FAIL: the host ended with status $hosted, the joiner with $joined"; cat "$game/log-host.txt" "$game/log-join.txt"; exit 1; }
grep -q 'playing pim with 127.0.0.1' "$game/log-host.txt" && grep -q 'playing draxel with 127.0.0.1' "$game/log-join.txt" &&
  grep -q 'the opponent left; the network match is over' "$game/log-host.txt" ||
  { echo "FAIL: the two devices did not play each other"; cat "$game/log-host.txt" "$game/log-join.txt"; exit 1; }
echo "the host played pim, the joiner draxel; the joiner left and the host said so"
echo "port check for $arch: passed"
