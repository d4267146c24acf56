#!/usr/bin/env bash
# The port checked without a device: unpacks klavix-port-ARCH.zip into a stand-in device (a card
# laid out as PortMaster's, a stand-in control file defining what the launch script uses, and
# a Debian 11 root of the architecture as the device's own system with SDL 2), runs Klavix.sh
# under user-mode QEMU with SDL's dummy video driver at four screen sizes, and checks from what
# the game drew that the lobby fills each screen by the largest whole multiple, centred on
# black; that stand-in pads choose and steer; that Back+Start ends the game with status 0; and
# every ELF file of the zip: its architecture, no glibc symbol newer than 2.31, no libstdc++,
# every library it needs in the zip or in the device's system.
# Usage: tests/port/check_port.sh aarch64|armhf   (after scripts/port-build; as root, which may
# register QEMU with binfmt_misc)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
arch=${1:?usage: $0 aarch64|armhf}
out=${KLAVIX_PORT_OUT:-$top/build/port}
zip=$out/klavix-port-$arch.zip
case "$arch" in
  aarch64) target=aarch64-linux-gnu qemu=qemu-aarch64 machine="ARM aarch64" ;;
  armhf) target=arm-linux-gnueabihf qemu=qemu-arm machine="ARM, EABI5" ;;
  *) echo "usage: $0 aarch64|armhf" >&2; exit 2 ;;
esac
[ -f "$zip" ] || { echo "FAIL: no $zip: run scripts/port-build $arch first"; exit 1; }
toolchain=$("$top/scripts/port-root" toolchain)
root=$("$top/scripts/port-root" build "$arch")
device=$("$top/scripts/port-root" device "$arch")

# Klavix.sh starts the game itself, so the kernel must hand ARM programs to QEMU.
if [ ! -e "/proc/sys/fs/binfmt_misc/$qemu" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "ARM programs do not start here: as root, run: update-binfmts --enable $qemu" >&2; exit 1; }
  echo "registering $qemu with binfmt_misc as root, so that ARM programs start under QEMU"
  [ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  update-binfmts --import "$qemu" >/dev/null 2>&1 || true
  [ -e "/proc/sys/fs/binfmt_misc/$qemu" ] || update-binfmts --enable "$qemu"
fi

box=$out/check-$arch
rm -rf "$box"
mkdir -p "$box/card/ports" "$box/share/PortMaster" "$box/shots"
unzip -q "$zip" -d "$box/card/ports"
game=$box/card/ports/klavix

echo "== ELF files of the zip"
fails=0
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  name=${f#"$box/card/ports/"}
  file -b "$f" | grep -q "$machine" || { echo "FAIL: $name is not for $arch: $(file -b "$f")"; fails=1; }
  newest=$(readelf -V --dyn-syms "$f" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
  if [ -n "$newest" ] && [ "$(printf '%s\n2.31\n' "$newest" | sort -V | tail -n 1)" != 2.31 ]; then
    echo "FAIL: $name needs glibc $newest"; fails=1
  fi
  for lib in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case "$lib" in libstdc++*) echo "FAIL: $name needs $lib"; fails=1; continue ;; esac
    [ -e "$game/libs.$arch/$lib" ] || [ -e "$device/usr/lib/$target/$lib" ] || [ -e "$device/lib/$target/$lib" ] ||
      { echo "FAIL: $name needs $lib, neither in the zip nor in the device's system"; fails=1; }
  done
  echo "$name: $arch, glibc ${newest:-none} at most, no libstdc++, its libraries there"
done < <(find "$game" -type f -print0)
# Nothing the device itself provides.
for lib in "$game/libs.$arch"/*; do
  n=$(basename "$lib")
  case "$n" in libc.so*|libm.so*|libdl.so*|libpthread.so*|ld-linux*|libSDL2*|libEGL*|libGLES*|libGL.so*|libgbm*|libdrm*|libmali*)
    echo "FAIL: the zip carries $n, which the device provides"; fails=1 ;;
  esac
  if [ -e "$device/usr/lib/$target/$n" ] || [ -e "$device/lib/$target/$n" ]; then
    echo "FAIL: the zip carries $n, which the device's system holds"; fails=1
  fi
done
[ "$fails" -eq 0 ] || exit 1

# The test preload (frames saved at each present, pacing removed, pads stood in), built for the
# device against the same root as the game.
"$toolchain/bin/$target-gcc" --sysroot="$root" -shared -fPIC -O1 -D_GNU_SOURCE \
  -I"$root/usr/include/SDL" -I"$root/usr/include/$target/SDL" "$top/tests/e2e/preload.c" \
  -o "$box/preload.so" -lSDL -lSDL_gfx -ldl -lpthread

# The stand-in control file: what the launch script takes from PortMaster.
cat > "$box/stand_in_gptokeyb" <<STANDIN
#!/bin/sh
echo "\$@" > "$box/gptokeyb.args"
STANDIN
chmod +x "$box/stand_in_gptokeyb"
control() {  # control W H
  cat > "$box/share/PortMaster/control.txt" <<CONTROL
directory="${box#/}/card"
DEVICE_ARCH=$arch
CFW_NAME=StandIn
ESUDO=
GPTOKEYB="$box/stand_in_gptokeyb"
sdl_controllerconfig=""
DISPLAY_WIDTH=$1
DISPLAY_HEIGHT=$2
get_controls() { :; }
pm_platform_helper() { :; }
pm_finish() { echo finished > "$box/pm_finish.log"; }
CONTROL
}

# Runs a launch script in the stand-in device; its status in $status.
launch() {  # launch SCRIPT
  rm -f "$box/pm_finish.log" "$box/gptokeyb.args" "$box/shots"/*
  set +e
  # Debian 11's SDL 2 crashes shutting its joysticks down where no udev runs, as here; the
  # devices run udev.
  (cd "$box" && env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$box" XDG_DATA_HOME="$box/share" \
     SDL_JOYSTICK_DISABLE_UDEV=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QEMU_LD_PREFIX="$device" \
     QEMU_SET_ENV="LD_PRELOAD=$box/preload.so" KLAVIX_SHOT_DIR="$box/shots" \
     KLAVIX_SHOT_FRAMES="$shot_frames" KLAVIX_PAD_COUNT=2 KLAVIX_PAD_SCRIPT="$box/pads.txt" \
     KLAVIX_QUIT_AT_FRAME="$quit_at" timeout 300 "$game/../$1" > "$box/launch.log" 2>&1)
  status=$?
  set -e
  [ -f "$box/pm_finish.log" ] || { echo "FAIL: $1 did not reach pm_finish"; cat "$game/log.txt"; exit 1; }
}

echo "== the lobby at four screen sizes; Back+Start on the pad leaves"
# Pad 1 holds Back and Start from frame 8: the quit chord.
echo "8 1000 0 0 0 0 c0" > "$box/pads.txt"
shot_frames=5 quit_at=200
reference=
for size in 480x320:1 640x480:2 720x720:2 1280x720:3; do
  w=${size%%x*} rest=${size#*x}
  h=${rest%%:*} k=${rest#*:}
  control "$w" "$h"
  launch Klavix.sh
  [ "$status" -eq 0 ] || { echo "FAIL: at ${w}x$h the game ended with status $status"; cat "$game/log.txt"; exit 1; }
  [ -f "$box/shots/frame-5.bmp" ] || { echo "FAIL: at ${w}x$h nothing was shown"; cat "$game/log.txt"; exit 1; }
  grep -q 'klavix.gptk' "$box/gptokeyb.args" || { echo "FAIL: gptokeyb was not started with the port's map"; exit 1; }
  cp "$box/shots/frame-5.bmp" "$box/lobby-${w}x$h.bmp"
  python3 "$top/tests/port/frames.py" placed "$box/lobby-${w}x$h.bmp" "$w" "$h" "$k" $reference
  [ -n "$reference" ] || reference=$box/lobby-${w}x$h.bmp
done
[ -d "$game/conf" ] && [ -d "$game/save" ] || { echo "FAIL: the port's settings and replay folders were not made"; exit 1; }

echo "== two stand-in pads choose and steer"
# Pad 1 chooses normal controls with A and pushes the stick up; pad 2 chooses rotate controls
# with B and holds the d-pad right, which rotate controls ignore.
printf '%s\n' "1 10 0 0 -32767 0 1" "11 400 0 0 -32767 0 0" "1 10 1 0 0 2 2" "11 400 1 0 0 2 0" > "$box/pads.txt"
shot_frames=160 quit_at=161
control 640 480
launch Klavix.sh
[ "$status" -eq 0 ] || { echo "FAIL: the game ended with status $status"; cat "$game/log.txt"; exit 1; }
[ -f "$box/shots/frame-160.bmp" ] || { echo "FAIL: the match never reached frame 160"; cat "$game/log.txt"; exit 1; }
python3 "$top/tests/port/frames.py" steered "$box/shots/frame-160.bmp" 640 480 2
grep -q 'gamepad 1 .* plays pim' "$game/log.txt" && grep -q 'gamepad 2 .* plays draxel' "$game/log.txt" ||
  { echo "FAIL: the pads were not given to pim and draxel"; cat "$game/log.txt"; exit 1; }

echo "== against the computer: one pad chooses and the match starts"
printf '%s\n' "1 10 0 0 -32767 0 1" "11 400 0 0 -32767 0 0" > "$box/pads.txt"
launch "Klavix vs Computer.sh"
[ "$status" -eq 0 ] || { echo "FAIL: the game ended with status $status"; cat "$game/log.txt"; exit 1; }
python3 "$top/tests/port/frames.py" computer "$box/shots/frame-160.bmp" 640 480 2
echo "port check for $arch: passed"
