#!/usr/bin/env bash
# Makes the Debian package from a built tree and checks it: control fields, dependencies and
# contents, Debian's own package checker, the software-centre metadata and the desktop entry;
# then unpacks it into a scratch root and starts the unpacked game headless.
# The last line printed is the package's path.
# Usage: check_deb.sh BUILD OUT
set -euo pipefail
build=$(cd "$1" && pwd) out=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The game keeps its settings where XDG_CONFIG_HOME says: here, never in the tester's own.
export XDG_CONFIG_HOME="$out/config"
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
for p in libsdl1.2debian libsdl-gfx1.2-5 libsdl-mixer1.2 libsdl-image1.2 libenet7 libc6; do
  grep -qx "$p" <<<"$depends" || fail "Depends lacks $p: $(dpkg-deb -f "$deb" Depends)"
done
# A package made from an instrumented build would pull in the sanitizers' runtimes.
if grep -qE '^lib(asan|ubsan|lsan|tsan)' <<<"$depends"; then
  fail "Depends names a sanitizer runtime: $(dpkg-deb -f "$deb" Depends)"
fi

# --- contents ---
app=org.example.klavix
listing=$(dpkg-deb -c "$deb")
icons=()
for size in 16 32 48 64 128 256; do icons+=("usr/share/icons/hicolor/${size}x$size/apps/klavix.png"); done
for f in usr/games/klavix usr/libexec/klavix/klavix usr/share/games/klavix/background.png \
         usr/share/games/klavix/klavix.mus usr/share/games/klavix/crash.wav \
         usr/share/games/klavix/countdown.wav usr/share/games/klavix/match_over.wav \
         usr/share/applications/$app.desktop \
         usr/share/metainfo/$app.metainfo.xml usr/share/man/man6/klavix.6.gz \
         usr/games/klavix-meet usr/share/man/man6/klavix-meet.6.gz usr/lib/systemd/system/klavix-meet.service \
         usr/share/doc/klavix/copyright usr/share/doc/klavix/changelog.gz "${icons[@]}"; do
  grep -q " \./$f\$" <<<"$listing" || fail "the package lacks /$f"
done
for f in usr/games/klavix usr/libexec/klavix/klavix usr/games/klavix-meet; do
  grep " \./$f\$" <<<"$listing" | grep -q '^-rwxr-xr-x' || fail "/$f is not executable"
done

# --- Debian's checker, with its default profile: no error and no warning ---
lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 || { cat "$out/lintian.log"; fail "lintian"; }
if grep -E '^[EW]: ' "$out/lintian.log"; then fail "lintian reports errors or warnings"; fi

# --- unpacked ---
dpkg-deb -x "$deb" "$out/root"
root=$out/root

# --- the meeting point's service: systemd's own check, of the unit as the package holds it, with
# its program and manual page found in the unpacked tree (this machine runs no systemd) ---
mkdir -p "$out/unit"
sed "s|^ExecStart=/usr/games/klavix-meet|ExecStart=$out/root/usr/games/klavix-meet|" \
  "$out/root/usr/lib/systemd/system/klavix-meet.service" >"$out/unit/klavix-meet.service"
grep -q "^ExecStart=$out/root/usr/games/klavix-meet\$" "$out/unit/klavix-meet.service" ||
  fail "the unit does not start /usr/games/klavix-meet"
MANPATH="$out/root/usr/share/man" systemd-analyze verify "$out/unit/klavix-meet.service" >"$out/unit.log" 2>&1 ||
  { cat "$out/unit.log"; fail "systemd-analyze verify finds the unit wrong"; }
if [ -s "$out/unit.log" ]; then cat "$out/unit.log"; fail "systemd-analyze verify has something to say of the unit"; fi
"$out/root/usr/games/klavix-meet" --help | grep -q '^usage: klavix-meet' || fail "klavix-meet --help"
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "the desktop entry is not valid"
# The entry and each of its actions start the installed starter, with arguments or none.
execs=$(grep '^Exec=' "$root/usr/share/applications/$app.desktop") || fail "the desktop entry has no Exec line"
while IFS= read -r line; do
  [ "$line" = Exec=/usr/games/klavix ] || [[ "$line" == "Exec=/usr/games/klavix "* ]] ||
    fail "the desktop entry runs '${line#Exec=}', not /usr/games/klavix"
done <<<"$execs"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >"$out/appstream.log" 2>&1 ||
  { cat "$out/appstream.log"; fail "the AppStream metadata is not valid"; }
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$root/usr/share/metainfo/$app.metainfo.xml" ||
  fail "the AppStream metadata does not launch $app.desktop"
# The newest changelog entry is this version.
head=$(gzip -dc "$root/usr/share/doc/klavix/changelog.gz" | head -n 1)
[[ "$head" == "klavix ($version) "* ]] || fail "the changelog begins '$head', not with version $version"
# A PNG's signature, then its header chunk with width and height as 4-byte big-endian numbers.
for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/klavix.png
  [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the $size px icon is not a PNG"
  [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "the $size px icon is not ${size}x$size"
done
# Started from elsewhere, as a desktop menu would.
(cd "$out" && "$here/run_headless.sh" "$out/unpacked.log" "$root/usr/games/klavix")
echo "PASS: package fields, dependencies and contents; lintian, AppStream and desktop entry clean; the unpacked game runs"
echo "$deb"
