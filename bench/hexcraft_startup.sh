#!/bin/sh
# Hexcraft's start-up time, idle processor time and bytes per focus move, side by side with less.
#   bench/hexcraft_startup.sh [build folder] [rounds]
# The build folder needs the tests (for the terminal harness); an optimised one gives the fairest
# figures: cmake --preset ci, then bench/hexcraft_startup.sh build/ci.
set -eu
build=${1:-build/ci}
rounds=${2:-10}
cmake --build "$build" --target hexcraft hexcraft_startup >/dev/null
exec "$build/bin/hexcraft_startup" "$build/bin" "$rounds"
