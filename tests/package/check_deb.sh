#!/usr/bin/env bash
# Makes the Debian package from a built tree and checks it: control fields, dependencies and
# contents; then unpacks it into a scratch root and starts the unpacked game headless.
# The last line printed is the package's path.
# Usage: check_deb.sh BUILD OUT
set -euo pipefail
build=$(cd "$1" && pwd) out=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$out/pkg") >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
shopt -s nullglob
debs=("$out"/pkg/klavix_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one klavix_*.deb in $out/pkg, found ${#debs[@]}"
deb=${debs[0]}

# --- control fields ---
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
expect() {
  local got; got=$(dpkg-deb -f "$deb" "$1")
  [ "$got" = "$2" ] || fail "control field $1 is '$got', not '$2'"
}
expect Package klavix
expect Version "$version"
expect Architecture "$(dpkg --print-architecture)"
expect Section games
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
[ -n "$(dpkg-deb -f "$deb" Description | head -n 1)" ] || fail "no Description"

# Every runtime library the game calls, each by the name of its Debian package.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g')
for p in libsdl1.2debian libsdl-gfx1.2-5 libsdl-mixer1.2 libsdl-image1.2 libc6; do
  grep -qx "$p" <<<"$depends" || fail "Depends lacks $p: $(dpkg-deb -f "$deb" Depends)"
done

# --- contents ---
listing=$(dpkg-deb -c "$deb")
for f in usr/bin/klavix usr/libexec/klavix/klavix usr/share/klavix/background.png \
         usr/share/klavix/klavix.mus usr/share/applications/klavix.desktop \
         usr/share/icons/hicolor/64x64/apps/klavix.png; do
  grep -q " \./$f\$" <<<"$listing" || fail "the package lacks /$f"
done
for f in usr/bin/klavix usr/libexec/klavix/klavix; do
  grep " \./$f\$" <<<"$listing" | grep -q '^-rwxr-xr-x' || fail "/$f is not executable"
done

# --- unpacked ---
dpkg-deb -x "$deb" "$out/root"
desktop-file-validate "$out/root/usr/share/applications/klavix.desktop" || fail "the desktop entry is not valid"
icon=$out/root/usr/share/icons/hicolor/64x64/apps/klavix.png
# A PNG's signature, then its header chunk with width and height as 4-byte big-endian numbers.
[ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = 0000004000000040 ] || fail "the icon is not 64x64"
# Started from elsewhere, as a desktop menu would.
(cd "$out" && "$here/run_headless.sh" "$out/unpacked.log" "$out/root/usr/bin/klavix")
echo "PASS: package fields, dependencies and contents; the unpacked game runs"
echo "$deb"
