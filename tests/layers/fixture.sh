#!/usr/bin/env bash
# The layers' check finds what it is for: a small tree of the game's shape that keeps to its
# layers passes, then the same tree with an include from rules/ up to the flow, and one with two
# modules of one folder that include each other, each fails with a line naming the file.
# Usage: fixture.sh CHECKER
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform,gfx,game/rules,game/computer,game/replay,game/net,game/desktop}
printf '#pragma once\n' > "$tree/platform/host.h"
printf '#include "platform/host.h"\n' > "$tree/gfx/font.h"
printf '#include "gfx/font.h"\n' > "$tree/game/rules/match.h"
printf '#include "game/rules/match.h"\n' > "$tree/game/rules/match.cpp"
printf '#include "game/rules/match.h"\n#include "game/net/sync.h"\n' > "$tree/game/frame.h"
printf '#include "game/rules/match.h"\n' > "$tree/game/net/sync.h"

fail=0
if ! out=$("$check" "$tree"); then
  echo "FAIL: a tree that keeps to its layers was refused: $out"; fail=1
fi

printf '#include "game/frame.h"\n' >> "$tree/game/rules/match.cpp"
out=$("$check" "$tree"); rc=$?
if [ $rc -ne 1 ] || ! grep -q '^game/rules/match.cpp:2: includes game/frame.h' <<< "$out"; then
  echo "FAIL: an include from rules/ up to the flow was not found (status $rc): $out"; fail=1
fi
printf '#include "game/rules/match.h"\n' > "$tree/game/rules/match.cpp"

printf '#include "game/net/queue.h"\n' >> "$tree/game/net/sync.h"
printf '#include "game/net/sync.h"\n' > "$tree/game/net/queue.cpp"
printf '#pragma once\n' > "$tree/game/net/queue.h"
out=$("$check" "$tree"); rc=$?
if [ $rc -ne 1 ] || ! grep -q 'a module reaches itself: game/net/sync -> game/net/queue -> game/net/sync' <<< "$out"; then
  echo "FAIL: two modules that include each other were not found (status $rc): $out"; fail=1
fi
[ $fail -eq 0 ] && echo "the layers' check passes a sound tree and finds an upward include and a cycle"
exit $fail
