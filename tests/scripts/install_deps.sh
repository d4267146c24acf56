#!/usr/bin/env bash
# scripts/install-deps as another user than root, among stand-ins for dpkg, apt and sudo (a
# sudo that passes on no environment, as the real one does): apt gets its settings through
# sudo, nothing reaches standard output, the non-root ARM mode adds uidmap, and without sudo it
# stops with one line saying what to do.
# Usage: install_deps.sh SCRIPTS-FOLDER WORK-FOLDER
set -uo pipefail
scripts=$1 work=$2
rm -rf "$work"
mkdir -p "$work/bin"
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
# Nothing is installed but cmake.
cat >"$work/bin/dpkg-query" <<'S'
#!/bin/sh
for p; do :; done
[ "$p" = cmake ] && printf 'install ok installed'
exit 0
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

# run MODE: install-deps as user 1000; stdout in $work/stdout, stderr in $work/stderr.
run() {
  rm -f "$work/apt.calls"
  PATH=$work/bin /bin/bash "$scripts/install-deps" "$1" >"$work/stdout" 2>"$work/stderr"
}

# With sudo: the packages missing installed, apt's settings kept, nothing on standard output.
cp "$work/sudo" "$work/bin/sudo"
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

[ $failures -eq 0 ] && echo "install-deps: every case passed"
exit $((failures > 0))
