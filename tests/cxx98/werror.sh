#!/usr/bin/env bash
# Warnings stop only the project's own builds: a build configured as a user or packager would,
# without options, compiles without -Werror, while this (the project's own) build uses it.
# Usage: werror.sh SOURCE_DIR THIS_BUILD_DIR SCRATCH_DIR
set -euo pipefail
src=$1 ours=$2 scratch=$3
rm -rf "$scratch"
cmake -S "$src" -B "$scratch" -DCMAKE_BUILD_TYPE=Release >/dev/null
users="$scratch/compile_commands.json"
grep -q 'game/main.cpp' "$users" || { echo "FAIL: the user's build compiles no game/main.cpp"; exit 1; }
if grep -q -- '-Werror' "$users"; then
  echo "FAIL: a build configured without options treats warnings as errors:"
  grep -m1 -- '-Werror' "$users"
  exit 1
fi
grep 'game/main.cpp' "$ours/compile_commands.json" | grep -q -- '-Werror' ||
  { echo "FAIL: the project's own build does not treat warnings as errors"; exit 1; }
rm -rf "$scratch"
echo "warnings are errors in this build only"
