#!/usr/bin/env bash
# Times the hex editor's text search against grep on the same 100 MiB file and prints both with
# their ratio. The text lies only near the end of the file, so both read nearly all of it:
# `LC_ALL=C grep -b -o -i -F -m1` stops at the first match as the editor does, and
# `grep -c -i -F` counts the matching lines of the whole file. The positions found are compared.
#
# usage: bench/editor_search.sh [BIN_DIR] [SIZE_MIB]
#   BIN_DIR   folder holding editor_search (default: build/release/bin; build it with
#             `cmake --preset release && cmake --build --preset release --target editor_search`)
#   SIZE_MIB  size of the file in MiB (default 100)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$top/build/release/bin}" && pwd)
size_mib=${2:-100}
runs=${RUNS:-10}
[ -x "$bin/editor_search" ] || { echo "no editor_search in $bin" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/editor-search-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
bytes=$((size_mib * 1024 * 1024))
# Text data (base64 lines), the needle written in mixed case 1000 bytes before the end.
(set +o pipefail; head -c $((bytes * 3 / 4 + 4096)) /dev/urandom | base64 -w 76 | head -c "$bytes" >"$work/DATA.BIN")
at=$((bytes - 1000))
printf 'Kestrel-Needle' | dd of="$work/DATA.BIN" bs=1 seek=$((at - 1)) conv=notrunc status=none

found=$("$bin/editor_search" "$work/DATA.BIN" "kestrel-needle")
grep_at=$(LC_ALL=C grep -b -o -a -i -F -m1 "kestrel-needle" "$work/DATA.BIN" | head -1 | cut -d: -f1)
if [ "$found" != "$at" ] || [ "$grep_at" != $((at - 1)) ]; then
  echo "MISMATCH: editor_search found $found, grep found offset $grep_at, the text is at $at" >&2
  exit 1
fi

hyperfine --style none --runs "$runs" --warmup 2 --export-json "$work/times.json" \
  -n editor_search "'$bin/editor_search' '$work/DATA.BIN' kestrel-needle" \
  -n grep-first "LC_ALL=C grep -b -o -a -i -F -m1 kestrel-needle '$work/DATA.BIN'" \
  -n grep-count "grep -c -a -i -F kestrel-needle '$work/DATA.BIN'" >/dev/null
python3 - "$work/times.json" "$size_mib" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
ours = r["editor_search"]
print(f"{'search (' + sys.argv[2] + ' MiB)':<28} {'seconds':>10} {'MiB/s':>10} {'ratio':>8}")
for name in ("editor_search", "grep-first", "grep-count"):
    t = r[name]
    print(f"{name:<28} {t:>10.4f} {int(sys.argv[2]) / t:>10.0f} {ours / t:>8.2f}")
print("ratio = editor_search time / that command's time (below 1: the editor is faster)")
PY
