#!/usr/bin/env bash
# scripts/install-deps as another user than root, with the real dpkg-query reading a stand-in
# package database, and stand-ins for apt and sudo (a sudo that passes on no environment, as the
# real one does). What counts as installed: a package of that name fully installed, or held, or
# a name an installed package provides (versioned or not, whole names only); nothing for a
# package removed but for its configuration files or half-configured. With nothing missing, apt
# never runs; otherwise exactly the missing names are installed, and never with removals. apt
# gets its settings through sudo, nothing reaches standard output, the non-root ARM mode adds
# uidmap, and without sudo it stops with one line saying what to do. Last, on this machine itself
# (after ./test has installed what it needs) a second run asks apt for nothing.
# Needs dpkg-query; exits 77 (skipped) without it.
# Usage: install_deps.sh SCRIPTS-FOLDER WORK-FOLDER
set -uo pipefail
scripts=$1 work=$2
dpkg_query=$(command -v dpkg-query) || { echo "no dpkg-query: not run"; exit 77; }
rm -rf "$work"
mkdir -p "$work/bin" "$work/dpkg/info" "$work/dpkg/updates"
work=$(cd "$work" && pwd -P)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Only the tools the script needs, so that the machine's own sudo is not found where the case
# has none.
for t in bash env grep cat seq; do ln -s "$(command -v "$t")" "$work/bin/$t"; done
cat >"$work/bin/id" <<'S'
#!/bin/sh
echo 1000
S
cat >"$work/bin/dpkg-query" <<S
#!/bin/sh
exec "$dpkg_query" --admindir="$work/dpkg" "\$@"
S
cat >"$work/bin/apt-get" <<S
#!/bin/sh
echo "apt-get \$* DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}" >>"$work/apt.calls"
echo "Reading package lists... Done"
S
cat >"$work/sudo" <<'S'
#!/bin/sh
exec /usr/bin/env -i PATH="$PATH" "$@"
S
chmod +x "$work/bin/"* "$work/sudo"

# packages: the stand-in database from lines "name|status|provides" on standard input.
packages() {
  local name status provides
  while IFS='|' read -r name status provides; do
    [ -n "$name" ] || continue
    printf 'Package: %s\nStatus: %s\nMaintainer: Nobody <nobody@localhost>\nArchitecture: all\n' \
      "$name" "$status"
    printf 'Version: 1.0-1\n'
    [ -z "$provides" ] || printf 'Provides: %s\n' "$provides"
    printf 'Description: stand-in\n\n'
  done >"$work/dpkg/status"
}

# run MODE: install-deps as user 1000; stdout in $work/stdout, stderr in $work/stderr.
run() {
  rm -f "$work/apt.calls"
  PATH=$work/bin /bin/bash "$scripts/install-deps" "$1" >"$work/stdout" 2>"$work/stderr"
}

# installed: the names apt-get was asked to install, sorted, on one line.
installed() {
  local words w out=()
  words=$(grep ' install ' "$work/apt.calls" 2>/dev/null) || return 0
  for w in ${words#* install }; do
    case "$w" in -*|DEBIAN_FRONTEND=*) ;; *) out+=("$w") ;; esac
  done
  printf '%s\n' "${out[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

# The run mode's packages but make, zlib1g-dev and SDL 1.2 itself, installed in every case below.
base='g++|install ok installed|
cmake|install ok installed|
pkg-config|install ok installed|
libsdl-gfx1.2-dev|install ok installed|
libsdl-mixer1.2-dev|install ok installed|
libsdl-image1.2-dev|install ok installed|
libenet-dev|install ok installed|
libminiupnpc-dev|install ok installed|
libsodium-dev|install ok installed|
libnatpmp-dev|install ok installed|'

cp "$work/sudo" "$work/bin/sudo"
# check NAME WANT: install-deps run over the database $base plus standard input; WANT is the
# names it must install (sorted), or "" for no apt at all.
check() {
  local name=$1 want=$2 rc got
  packages < <(echo "$base"; cat)
  run run; rc=$?
  [ $rc -eq 0 ] || fail "$name: status $rc: $(cat "$work/stderr")"
  [ ! -s "$work/stdout" ] || fail "$name: standard output: $(cat "$work/stdout")"
  if [ -z "$want" ]; then
    [ ! -e "$work/apt.calls" ] || fail "$name: apt ran with nothing missing: $(cat "$work/apt.calls")"
    [ ! -s "$work/stderr" ] || fail "$name: said something with nothing missing: $(cat "$work/stderr")"
    return
  fi
  got=$(installed)
  [ "$got" = "$want" ] || fail "$name: installed [$got], want [$want]"
  grep ' install ' "$work/apt.calls" 2>/dev/null | grep -q -- ' --no-remove ' ||
    fail "$name: apt-get install may remove packages: $(grep ' install ' "$work/apt.calls")"
}

check "Debian 12, the classic SDL 1.2" "" <<'P'
make|install ok installed|
zlib1g-dev|install ok installed|
libsdl1.2-dev|install ok installed|libsdl-dev
libsdl1.2debian|install ok installed|
P
check "Debian 12, sdl12-compat in the classic one's place; make held" "" <<'P'
make|hold ok installed|
zlib1g-dev|install ok installed|
libsdl1.2-compat-dev|install ok installed|libsdl-dev, libsdl1.2-dev (= 1.2.15-1)
P
check "Debian 13, versioned names only" "" <<'P'
make|install ok installed|
zlib1g-dev|install ok installed|
libsdl1.2-compat-dev|install ok installed|libsdl-dev (= 1.2.68-2),libsdl1.2-dev (= 1.2.68-2)
P
check "a name neither installed nor provided, beside longer names" "libsdl1.2-dev" <<'P'
make|install ok installed|
zlib1g-dev|install ok installed|
libsdl1.2debian|install ok installed|libsdl1.2-dev-runtime (= 1.2.15)
libsdl1.2-dev-doc|install ok installed|
P
check "removed but for configuration files, or half-configured" "libsdl1.2-dev make zlib1g-dev" <<'P'
make|deinstall ok config-files|
zlib1g-dev|install ok half-configured|
libsdl1.2-compat-dev|deinstall ok config-files|libsdl-dev, libsdl1.2-dev (= 1.2.15-1)
P

# Nothing installed but cmake from here on.
packages <<<'cmake|install ok installed|'

# With sudo: the packages missing installed, apt's settings kept, nothing on standard output.
run arm; rc=$?
[ $rc -eq 0 ] || fail "with sudo: status $rc: $(cat "$work/stderr")"
[ ! -s "$work/stdout" ] || fail "with sudo: standard output: $(cat "$work/stdout")"
install=$(grep ' install ' "$work/apt.calls" 2>/dev/null)
case "$install" in
  *" uidmap "*DEBIAN_FRONTEND=noninteractive) ;;
  *) fail "with sudo: apt-get install was [$install], want uidmap and DEBIAN_FRONTEND kept" ;;
esac
case "$install" in *" cmake "*) fail "installed cmake, which is there already" ;; esac
grep -q '^installing: .*mmdebstrap' "$work/stderr" || fail "does not say what it installs"

# Without sudo: one line naming what to install and how, nothing installed.
rm "$work/bin/sudo"
run test; rc=$?
[ $rc -ne 0 ] || fail "without sudo: status 0"
[ ! -e "$work/apt.calls" ] || fail "without sudo: apt-get ran"
[ "$(grep -c . "$work/stderr")" = 1 ] && grep -q 'as root.*libgtest-dev' "$work/stderr" ||
  fail "without sudo: not one line saying what to do: $(cat "$work/stderr")"
[ ! -s "$work/stdout" ] || fail "without sudo: standard output: $(cat "$work/stdout")"

# This machine's own packages, which ./test installed before it built: apt and sudo are stand-ins
# found first that only note being called, so nothing is installed whatever happens.
mkdir -p "$work/machine"
for t in apt-get sudo; do
  cat >"$work/machine/$t" <<S
#!/bin/sh
echo "$t \$*" >>"$work/machine.calls"
S
  chmod +x "$work/machine/$t"
done
for mode in run test; do
  rm -f "$work/machine.calls"
  PATH=$work/machine:$PATH "$scripts/install-deps" $mode >"$work/stdout" 2>"$work/stderr"; rc=$?
  [ $rc -eq 0 ] || fail "this machine, $mode: status $rc: $(cat "$work/stderr")"
  [ ! -e "$work/machine.calls" ] ||
    fail "this machine, $mode: apt ran with everything installed: $(cat "$work/stderr")"
done

[ $failures -eq 0 ] && echo "install-deps: every case passed"
exit $((failures > 0))
