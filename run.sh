#!/usr/bin/env bash
# Sets up, builds and runs Kestrel. With no arguments it starts the Control Center (Hexcraft
# while the Control Center is not built); otherwise the first argument names the program to run
# (hexcraft, kestrel, clockset, tailwipe) and the rest are its command line.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh" run release
bin="$top/build/release/bin"
prog=kestrel
[ -x "$bin/$prog" ] || prog=hexcraft
if [ $# -gt 0 ]; then prog=$1; shift; fi
if [ ! -x "$bin/$prog" ]; then
  echo "run.sh: no program named '$prog' (have: $(ls "$bin" | grep -v '\.so' | tr '\n' ' '))" >&2
  exit 2
fi
exec "$bin/$prog" "$@"
