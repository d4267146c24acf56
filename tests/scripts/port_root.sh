#!/usr/bin/env bash
# scripts/port-root in a copy of the scripts whose install step and root maker are stand-ins that
# print to standard output as the real ones do: its output is the root's absolute path alone; it
# keeps, remakes and refuses folders as it should, never removes across file systems, and takes
# relative folders and folders with spaces in their names.
# Usage: port_root.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
src=$1 work=$2
rm -rf "$work"
mkdir -p "$work/check out/scripts" "$work/bin" "$work/cwd"
work=$(cd "$work" && pwd -P)
scripts="$work/check out/scripts"
cp "$src/scripts/port-root" "$src/scripts/apt-mirror" "$scripts/"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat >"$scripts/install-deps" <<'S'
#!/bin/sh
echo "installing: mmdebstrap qemu-user"
echo "Setting up mmdebstrap (1.3.5-7) ..."
S
# The root maker: prints on both outputs, notes its call, and extracts a library with an
# absolute link and the cross C library's linker script, as Debian's packages hold them.
cat >"$work/bin/mmdebstrap" <<S
#!/bin/sh
echo "I: extracting archives..."
echo "I: done" >&2
echo "\$*" >>"$work/mmdebstrap.calls"
for target; do :; done
for a; do [ "\$a" = "\$target" ] && break; prev=\$a; done
root=\$prev
mkdir -p "\$root/usr/lib/aarch64-linux-gnu" "\$root/usr/aarch64-linux-gnu/lib"
: >"\$root/usr/lib/aarch64-linux-gnu/libSDL2-2.0.so.0.14.0"
ln -s /usr/lib/aarch64-linux-gnu/libSDL2-2.0.so.0.14.0 "\$root/usr/lib/aarch64-linux-gnu/libSDL2-2.0.so.0"
echo "GROUP ( /usr/aarch64-linux-gnu/lib/libc.so.6 /usr/aarch64-linux-gnu/lib/libc_nonshared.a )" \
  >"\$root/usr/aarch64-linux-gnu/lib/libc.so"
S
chmod +x "$scripts/install-deps" "$work/bin/mmdebstrap"
export PATH="$work/bin:$PATH" KLAVIX_DEBIAN_MIRROR=http://mirror.example/debian

calls() { [ -f "$work/mmdebstrap.calls" ] && wc -l <"$work/mmdebstrap.calls" || echo 0; }
# run NAME STATUS EXPECTED-STDOUT ARGUMENTS...: one run from the cwd folder.
run() {
  local name=$1 status=$2 want=$3 got rc
  shift 3
  got=$(cd "$work/cwd" && "$scripts/port-root" "$@" 2>"$work/stderr"); rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$want" ]; then
    fail "$name: status $rc (want $status), stdout [$got] (want [$want]); stderr:"
    cat "$work/stderr"
  fi
}

# A new folder, given relatively, with a space in its name: made, the link pointed inside it.
root="$work/cwd/my roots/a"
run "new root" 0 "$root" device aarch64 "my roots/a"
[ "$(readlink "$root/usr/lib/aarch64-linux-gnu/libSDL2-2.0.so.0")" = libSDL2-2.0.so.0.14.0 ] ||
  fail "the library's absolute link was not pointed inside the root"
run "kept root" 0 "$root" device aarch64 "$root"
[ "$(calls)" = 1 ] || fail "a root with the same packages was made again"
# The default folder, in a checkout whose path holds a space.
run "default root" 0 "$work/check out/build/port/device-armhf" device armhf

# One of its own roots for other packages: emptied and made again.
echo "older,list" >"$root/.klavix-packages"
: >"$root/left-over"
run "remade root" 0 "$root" device aarch64 "$root"
[ ! -e "$root/left-over" ] || fail "a root for other packages was not made anew"
rm "$root/.klavix-packages"
run "half-made root" 0 "$root" device aarch64 "$root"

# Folders it did not make: refused with one line, left as they were, nothing made in them.
before=$(calls)
mkdir -p "$work/cwd/mine"
echo keep >"$work/cwd/mine/precious"
echo keep >"$work/cwd/a-file"
for folder in mine a-file; do
  run "foreign $folder" 1 "" build aarch64 "$folder"
  [ "$(grep -c . "$work/stderr")" = 1 ] && grep -q "not a root made by this script" "$work/stderr" ||
    fail "foreign $folder: not one line saying why: $(cat "$work/stderr")"
done
[ "$(cat "$work/cwd/mine/precious")" = keep ] && [ "$(cat "$work/cwd/a-file")" = keep ] ||
  fail "a folder it did not make was changed"
[ "$(calls)" = "$before" ] || fail "a root was made in a folder it did not make"
mkdir "$work/cwd/empty"
run "empty folder" 0 "$work/cwd/empty" build aarch64 empty

# The compilers' root: the C library's linker script names files inside the root, each quoted,
# so that the space in the root's path does not split them.
tools="$work/cwd/my roots/tools"
run "toolchain" 0 "$tools" toolchain "my roots/tools"
want="GROUP ( \"$tools/usr/aarch64-linux-gnu/lib/libc.so.6\" \"$tools/usr/aarch64-linux-gnu/lib/libc_nonshared.a\" )"
[ "$(cat "$tools/usr/aarch64-linux-gnu/lib/libc.so")" = "$want" ] ||
  fail "the linker script: [$(cat "$tools/usr/aarch64-linux-gnu/lib/libc.so")], want [$want]"
grep -q "\"$tools/usr/bin/aarch64-linux-gnu-gcc-10\"" "$tools/bin/aarch64-linux-gnu-gcc" ||
  fail "the compiler's wrapper does not name the compiler in the root, quoted"

# Something mounted inside one of its own roots stays (a mount namespace of the test's own).
if unshare --mount --map-root-user true 2>/dev/null; then
  echo "older,list" >"$root/.klavix-packages"
  mkdir -p "$root/mnt"
  out=$(unshare --mount --map-root-user sh -c '
    mount -t tmpfs tmpfs "$1/mnt" && echo keep >"$1/mnt/other-fs" &&
    { "$2" device aarch64 "$1" >/dev/null 2>&1; echo "status $?"; cat "$1/mnt/other-fs"; }' sh "$root" \
    "$scripts/port-root")
  [ "$out" = "status 1
keep" ] || fail "removal crossed into a mounted file system or did not stop: [$out]"
else
  echo "no mount namespace here: the other-file-system case was not run"
fi

[ $failures -eq 0 ] && echo "port-root: every case passed"
exit $((failures > 0))
