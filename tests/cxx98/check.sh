#!/usr/bin/env bash
# Compiles every source of the game executable as the handheld's compilers take it: C++98 with
# pedantic errors, under GCC and under Clang, with the include paths, definitions and options
# the build gives each target. A construct of a later standard fails here before it reaches a
# handheld toolchain. SDL's own headers use long long, which C++98 lacks, hence -Wno-long-long.
# Usage: check.sh FLAGS_FILE...   (one file a target, written by the build: see CMakeLists.txt)
set -uo pipefail
compilers=(g++ clang++)
failed=0 checked=0
for flags_file in "$@"; do
  mapfile -t lines < "$flags_file"
  target=${lines[0]} source_dir=${lines[1]}
  flags=() sources=()
  for line in "${lines[@]:2}"; do
    case $line in
      '') ;;
      src:*) s=${line#src:}; [[ $s = /* ]] || s=$source_dir/$s; sources+=("$s") ;;
      *) flags+=("$line") ;;
    esac
  done
  for s in "${sources[@]}"; do
    case $s in *.cpp|*.cc|*.cxx) ;; *) continue ;; esac
    for cxx in "${compilers[@]}"; do
      checked=$((checked + 1))
      if ! out=$("$cxx" -fsyntax-only -std=c++98 -pedantic-errors -Wno-long-long "${flags[@]}" "$s" 2>&1); then
        echo "FAIL: $cxx -std=c++98 rejects $s (target $target):"
        echo "$out" | head -n 20
        failed=$((failed + 1))
      fi
    done
  done
done
if [ "$checked" -eq 0 ]; then
  echo "FAIL: no source was checked"
  exit 1
fi
echo "$((checked - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
