#!/usr/bin/env bash
# scripts/debian13-check leaves the machine's mounts as they were: a copy of it runs its real
# mounts and chroot around a stand-in root whose ./test only notes what it sees and waits, and
# is killed outright half-way. A file in the machine's /dev/shm stays visible during and after
# the run, and no mount of the run shows outside it. The test plays the machine in a mount
# namespace of its own whose mounts are shared, as on every systemd machine, so that a run that
# shared its mounts would show here, and never on the real machine.
# Needs root (mounts, chroot) and git; exits 77 (skipped) without them.
# Usage: debian13_mounts.sh SOURCE-FOLDER WORK-FOLDER
set -uo pipefail
if [ "${1:-}" != --machine ]; then
  [ "$(id -u)" -eq 0 ] || { echo "not root: not run"; exit 77; }
  command -v git >/dev/null || { echo "no git: not run"; exit 77; }
  unshare --mount true 2>/dev/null || { echo "no mount namespace here: not run"; exit 77; }
  exec unshare --mount --propagation private -- "$0" --machine "$@"
fi
shift
src=$1 work=$2
mount --make-rshared /
rm -rf "$work"
mkdir -p "$work/checkout/scripts"
work=$(cd "$work" && pwd -P)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The checkout: the script itself, and a ./test that notes what it sees inside, then waits.
checkout=$work/checkout
cp "$src/scripts/debian13-check" "$src/scripts/apt-mirror" "$checkout/scripts/"
shm=klavix-check-$$
cat >"$checkout/test" <<S
#!/bin/bash
{
  echo "pid \$\$"
  [ -e /dev/shm/$shm ] && echo "shm: the machine's" || echo "shm: its own"
  while read -r dev target rest; do echo "mount \$target"; done </proc/self/mounts
} >/klavix/inside.txt
: >/klavix/ready
exec sleep 300
S
chmod +x "$checkout/test"
git -C "$checkout" init -q
git -C "$checkout" add -A
git -C "$checkout" -c user.name=check -c user.email=check@localhost commit -qm checkout

# The stand-in root, already made: bash and sleep with their libraries.
root=$checkout/build/debian13/root
mkdir -p "$root/etc"
echo 'PRETTY_NAME="a stand-in root"' >"$root/etc/os-release"
for f in /bin/bash /bin/sleep $(ldd /bin/bash /bin/sleep | grep -o '/[^ :]*'); do
  cp -L --parents "$f" "$root/"
done
touch "$root/.klavix-root-made"

# outside WHEN: the machine's file and mount table as the machine sees them.
outside() {
  [ "$(cat "/dev/shm/$shm" 2>/dev/null)" = keep ] || fail "$1: the machine's /dev/shm lost its file"
  local seen
  seen=$(awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/self/mounts)
  [ -z "$seen" ] || fail "$1: mounts of the run show on the machine: $seen"
}

echo keep >"/dev/shm/$shm"
"$checkout/scripts/debian13-check" >"$work/check.log" 2>&1 &
check=$!
# running: the check has not ended (an ended one stays a zombie until waited for).
running() { grep -q '^State:[[:space:]]*[^Z]' "/proc/$check/status" 2>/dev/null; }
for _ in $(seq 300); do
  [ -f "$root/klavix/ready" ] && break
  running || break
  sleep 0.1
done
if [ ! -f "$root/klavix/ready" ]; then
  fail "the stand-in ./test never ran; the check said:"
  cat "$work/check.log"
else
  # The run's own mounts were made: inside, /dev/shm is a tmpfs of its own.
  grep -qx "shm: its own" "$root/klavix/inside.txt" && grep -qx "mount /dev/shm" "$root/klavix/inside.txt" ||
    fail "inside the root, /dev/shm was not the run's own: $(cat "$root/klavix/inside.txt")"
  outside "during the run"
  kill -9 $check
  wait $check 2>/dev/null
  inside=$(sed -n 's/^pid //p' "$root/klavix/inside.txt")
  kill -0 "$inside" 2>/dev/null || fail "the stand-in ./test did not outlive the killed check"
  outside "after the run was killed"
  kill -9 "$inside" 2>/dev/null
  # A command in the copy left there, through the same namespace.
  got=$(timeout 60 "$checkout/scripts/debian13-check" --in-root /bin/bash -c 'echo "in the copy: $PWD"' 2>&1)
  [ "$(echo "$got" | tail -1)" = "in the copy: /klavix" ] || fail "--in-root ran something else: $got"
  outside "after --in-root"
fi
rm -f "/dev/shm/$shm"
# Whatever a failed case left running in the stand-in root.
for p in /proc/[0-9]*; do
  [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
done

[ $failures -eq 0 ] && echo "debian13-check: the machine's mounts stayed as they were"
exit $((failures > 0))
