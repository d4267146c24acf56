#!/usr/bin/env bash
# scripts/apt-mirror over sample apt sources (apt's own APT_CONFIG points it at them): the Debian
# archive and security archive found in either format among other vendors' sources, only the
# URL on standard output, and a clear stop when there is none.
# Usage: apt_mirror.sh SCRIPTS-FOLDER WORK-FOLDER
set -uo pipefail
scripts=$1 work=$2
rm -rf "$work"
failures=0

# check NAME ARGS EXPECTED-STATUS EXPECTED-STDOUT STDERR-PATTERN: runs apt-mirror over the
# sources the case wrote into $etc.
check() {
  local name=$1 args=$2 status=$3 out=$4 err=$5 got rc
  got=$(cd / && APT_CONFIG=$etc/apt.conf "$scripts/apt-mirror" $args 2>"$etc/stderr"); rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$out" ] || ! grep -qE "$err" "$etc/stderr" ||
     [ "$(grep -c . "$etc/stderr")" != 1 ]; then
    echo "FAIL: $name: status $rc (want $status), stdout [$got] (want [$out]), stderr:"
    cat "$etc/stderr"
    failures=$((failures + 1))
  fi
}

# fresh CASE: an empty apt configuration of its own for one case.
fresh() {
  etc=$work/$1
  mkdir -p "$etc/sources.list.d" "$etc/apt.conf.d"
  printf 'Dir::Etc "%s";\nDir::Etc::sourcelist "sources.list";\nDir::Etc::sourceparts "sources.list.d";\n' \
    "$etc" >"$etc/apt.conf"
}

# deb822: another vendor's source sorts first, a disabled Debian source, fields across lines.
fresh deb822
cat >"$etc/sources.list.d/a-vendor.sources" <<'S'
Types: deb
URIs: https://vendor.example/node_20.x
Suites: nodistro
Components: main
S
cat >"$etc/sources.list.d/debian.sources" <<'S'
# disabled: a mirror no longer used
Types: deb
URIs: http://old.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm
Components: main

types: deb deb-src
uris:
 http://mirror.example/debian/
 http://second.example/debian
suites: bookworm bookworm-updates
components: main

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
S
check "deb822 archive" "" 0 http://mirror.example/debian "debian.sources"
check "deb822 security" security 0 http://mirror.example/debian-security "debian.sources"

# One-line: options in brackets, comments, another vendor whose suite carries a Debian name.
fresh one-line
cat >"$etc/sources.list" <<'S'
# deb http://commented.example/debian bookworm main
deb https://cloud.example/apt cloud-sdk-bookworm main
deb-src http://src.example/debian trixie main
deb [ arch=amd64 signed-by=/usr/share/keyrings/k.gpg ] http://proxy.example:3142/debian trixie main  # local proxy
deb http://proxy.example:3142/debian-security/ trixie-security main
S
check "one-line archive" "" 0 http://proxy.example:3142/debian "sources.list"
check "one-line security" security 0 http://proxy.example:3142/debian-security "sources.list"

# Only another vendor's source, and no security source: a stop naming the variable.
fresh none
echo 'deb https://cloud.example/apt cloud-sdk-bookworm main' >"$etc/sources.list"
check "no Debian source" "" 1 "" "KLAVIX_DEBIAN_MIRROR"
rm "$etc/sources.list"
check "no sources at all" security 1 "" "KLAVIX_DEBIAN_SECURITY_MIRROR"

# The variables win over the sources and say so.
fresh variables
echo 'deb http://mirror.example/debian bookworm main' >"$etc/sources.list"
KLAVIX_DEBIAN_MIRROR=http://given.example/debian check "variable archive" "" 0 \
  http://given.example/debian KLAVIX_DEBIAN_MIRROR
KLAVIX_DEBIAN_SECURITY_MIRROR=http://given.example/sec check "variable security" security 0 \
  http://given.example/sec KLAVIX_DEBIAN_SECURITY_MIRROR
check "usage" bogus 2 "" "usage"

[ $failures -eq 0 ] && echo "apt-mirror: every case passed"
exit $((failures > 0))
