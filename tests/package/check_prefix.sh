#!/usr/bin/env bash
# Installs a built tree into a prefix of one user's own, as `cmake --install --prefix` does, and
# checks what the menu and a terminal use: a valid desktop entry whose Exec lines (the game, and
# its action against the computer) name the installed starter by its full path, and the starter running the game with its data from another folder. The
# prefix has a space in its path, which the desktop entry must quote.
# Usage: check_prefix.sh BUILD OUT
set -euo pipefail
build=$(cd "$1" && pwd) out=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The game keeps its settings where XDG_CONFIG_HOME says: here, never in the tester's own.
export XDG_CONFIG_HOME="$out/config"
fail() { echo "FAIL: $*"; exit 1; }

prefix="$out/home of one user/.local"
cmake --install "$build" --prefix "$prefix" >"$out/install.log" 2>&1 || { cat "$out/install.log"; fail "cmake --install"; }
entry=$prefix/share/applications/org.example.klavix.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
# The entry and each of its actions start the installed starter, with arguments or none.
starter="\"$prefix/games/klavix\""
execs=$(grep '^Exec=' "$entry") || fail "the desktop entry has no Exec line"
while IFS= read -r line; do
  command=${line#Exec=}
  [ "$command" = "$starter" ] || [[ "$command" == "$starter "* ]] ||
    fail "the desktop entry runs '$command', not the installed starter"
done <<<"$execs"
grep -qx "$prefix/share/applications/org.example.klavix.desktop" "$build/install_manifest.txt" ||
  fail "the desktop entry is missing from the install manifest"
(cd "$out" && "$here/run_headless.sh" "$out/prefix.log" "$prefix/games/klavix")
echo "PASS: installed into a prefix: the desktop entry starts the starter, which runs the game"
