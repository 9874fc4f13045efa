#!/usr/bin/env bash
# Sets up, builds and runs Kestrel. With no arguments it starts the Control Center (Hexcraft
# while the Control Center is not built); otherwise the first argument names the program to run
# (hexcraft, kestrel, clockset, tailwipe) and the rest are its command line. A build with nothing
# to do prints nothing.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh" run release
bin="$top/build/release/bin"
prog=kestrel
[ -x "$bin/$prog" ] || prog=hexcraft
if [ $# -gt 0 ]; then prog=$1; shift; fi
case "$prog" in
  hexcraft | kestrel | clockset | tailwipe) ;;
  *)
    echo "run.sh: no program named '$prog' (the programs: hexcraft kestrel clockset tailwipe)" >&2
    exit 2
    ;;
esac
exec "$bin/$prog" "$@"
