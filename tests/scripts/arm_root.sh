#!/usr/bin/env bash
# scripts/arm-root in a copy of the scripts whose install step and root maker are stand-ins that
# print to standard output as the real ones do: its output is the root's absolute path alone; it
# keeps, remakes and refuses folders as it should, and never removes across file systems.
# Usage: arm_root.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
src=$1 work=$2
rm -rf "$work"
mkdir -p "$work/checkout/scripts" "$work/bin" "$work/cwd"
work=$(cd "$work" && pwd -P)
cp "$src/scripts/arm-root" "$src/scripts/apt-mirror" "$work/checkout/scripts/"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The install step as a real one that installs prints it: on standard output.
cat >"$work/checkout/scripts/install-deps" <<'S'
#!/bin/sh
echo "installing: mmdebstrap qemu-user"
echo "Reading package lists..."
echo "Setting up mmdebstrap (1.3.5-7) ..."
S
# The root maker: prints on both outputs, notes its call, and extracts a library with an
# absolute link, as Debian's -dev packages hold them.
cat >"$work/bin/mmdebstrap" <<S
#!/bin/sh
echo "I: extracting archives..."
echo "I: done" >&2
echo "\$*" >>"$work/mmdebstrap.calls"
for target; do :; done
for a; do [ "\$a" = "\$target" ] && break; prev=\$a; done
root=\$prev
mkdir -p "\$root/usr/lib/arm-linux-gnueabi"
: >"\$root/usr/lib/arm-linux-gnueabi/libSDL-1.2.so.0"
ln -s /usr/lib/arm-linux-gnueabi/libSDL-1.2.so.0 "\$root/usr/lib/arm-linux-gnueabi/libSDL.so"
S
chmod +x "$work/checkout/scripts/install-deps" "$work/bin/mmdebstrap"
export PATH="$work/bin:$PATH" KLAVIX_DEBIAN_MIRROR=http://mirror.example/debian

# arm NAME STATUS EXPECTED-STDOUT FOLDER-ARGUMENT: one run from the cwd folder.
calls() { [ -f "$work/mmdebstrap.calls" ] && wc -l <"$work/mmdebstrap.calls" || echo 0; }
arm() {
  local name=$1 status=$2 want=$3 got rc
  shift 3
  got=$(cd "$work/cwd" && "$work/checkout/scripts/arm-root" "$@" 2>"$work/stderr"); rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$want" ]; then
    fail "$name: status $rc (want $status), stdout [$got] (want [$want]); stderr:"
    cat "$work/stderr"
  fi
}

# A new folder, given relatively: made, the link pointed inside it, the absolute path printed.
arm "new root" 0 "$work/cwd/roots/a" roots/a
root=$work/cwd/roots/a
[ "$(readlink "$root/usr/lib/arm-linux-gnueabi/libSDL.so")" = libSDL-1.2.so.0 ] ||
  fail "the library's absolute link was not pointed inside the root"
grep -q ' http://mirror.example/debian$' "$work/mmdebstrap.calls" ||
  fail "the root maker was not given the mirror: $(cat "$work/mmdebstrap.calls")"
# Made once, then kept.
arm "kept root" 0 "$root" "$root"
[ "$(calls)" = 1 ] || fail "a root with the same packages was made again"
# The default folder, in the checkout's build folder.
arm "default root" 0 "$work/checkout/build/arm-root"

# One of its own roots for other packages: removed whole and made again.
echo "older,list" >"$root/.klavix-packages"
: >"$root/left-over"
arm "remade root" 0 "$root" "$root"
[ ! -e "$root/left-over" ] || fail "a root for other packages was not made anew"
# A root whose making was cut short (mark, no package list) is ours too.
rm "$root/.klavix-packages"
arm "half-made root" 0 "$root" "$root"

# Folders it did not make: refused with one line, left as they were, nothing made in them.
before=$(calls)
mkdir -p "$work/cwd/mine"
echo keep >"$work/cwd/mine/precious"
echo keep >"$work/cwd/a-file"
for folder in mine a-file; do
  arm "foreign $folder" 1 "" "$folder"
  [ "$(grep -c . "$work/stderr")" = 1 ] && grep -q "not a root made by this script" "$work/stderr" ||
    fail "foreign $folder: not one line saying why: $(cat "$work/stderr")"
done
[ "$(cat "$work/cwd/mine/precious")" = keep ] && [ "$(cat "$work/cwd/a-file")" = keep ] ||
  fail "a folder it did not make was changed"
[ "$(calls)" = "$before" ] || fail "a root was made in a folder it did not make"
# An empty folder is taken.
mkdir "$work/cwd/empty"
arm "empty folder" 0 "$work/cwd/empty" empty

# Through a link in the path: the real path is printed.
ln -s "$work/cwd" "$work/link"
got=$(cd "$work/link" && "$work/checkout/scripts/arm-root" roots/a 2>/dev/null)
[ "$got" = "$root" ] || fail "through a linked folder: [$got], want [$root]"

# Something mounted inside one of its own roots stays (a mount namespace of the test's own, where
# this system lets a user make one; as root in any case).
if unshare --mount --map-root-user true 2>/dev/null; then
  echo "older,list" >"$root/.klavix-packages"
  mkdir -p "$root/mnt"
  out=$(unshare --mount --map-root-user sh -c '
    mount -t tmpfs tmpfs "$1/mnt" && echo keep >"$1/mnt/other-fs" &&
    { "$2" "$1" >/dev/null 2>&1; echo "status $?"; cat "$1/mnt/other-fs"; }' sh "$root" \
    "$work/checkout/scripts/arm-root")
  [ "$out" = "status 1
keep" ] || fail "removal crossed into a mounted file system or did not stop: [$out]"
else
  echo "no mount namespace here: the other-file-system case was not run"
fi

[ $failures -eq 0 ] && echo "arm-root: every case passed"
exit $((failures > 0))
