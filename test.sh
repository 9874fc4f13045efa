#!/usr/bin/env bash
# Sets up and runs every test: the formatting check of every C++ file, the check of the folder
# include graph against the layers of docs/architecture.md, the optimised build with
# warnings as errors and its tests, clang-tidy over every C++ file of that build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzzing run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$top"
"$top/scripts/setup.sh" test
echo "== formatting check"
"$top/scripts/lint.sh" --format-only --all
echo "== include layers"
"$top/scripts/check_layers.py"
for preset in ci asan; do
  echo "== $preset build and tests"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  ctest --preset "$preset"
  if [ "$preset" = ci ]; then
    # Reads the ci build's compile commands; about three and a half minutes of wall time on two cores.
    echo "== clang-tidy"
    "$top/scripts/lint.sh" --tidy-only --all -j "$(nproc)"
  fi
done
if [ -x "$top/fuzz/run.sh" ]; then
  echo "== short fuzzing run"
  "$top/fuzz/run.sh" 20
fi
