#!/usr/bin/env bash
# Times the hex editor's text search against grep in the same run and prints the times with
# their ratio, on two files:
# 1. SIZE_MIB MiB of text data (base64 lines, read from the page cache after the warm-up), the
#    text only near the end, so both read nearly all of it: `LC_ALL=C grep -a -F -i -b -o -m1`
#    stops at the first match as the editor does, `grep -c -a -i -F` counts the matching lines of
#    the whole file. Goal: the editor at most 0.5 x grep-first.
# 2. A sparse file of 5 GiB: three 1 MiB runs of text data (at the start, in the middle, at the
#    end), holes between them, the only match near the end. `grep -a -F -i -m1` reads the holes;
#    without -a grep takes the file for binary and passes over them. Goal: the editor in 0.5 s.
# The positions found are compared with grep's.
#
# usage: bench/editor_search.sh [BIN_DIR] [SIZE_MIB]
#   BIN_DIR   folder holding editor_search (default: build/release/bin; build it with
#             `cmake --preset release && cmake --build --preset release --target editor_search`)
#   SIZE_MIB  size of the first file in MiB (default 512)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$top/build/release/bin}" && pwd)
size_mib=${2:-512}
runs=${RUNS:-10}  # SPARSE_RUNS (default 3) for the sparse file, whose grep -a reads 5 GiB
[ -x "$bin/editor_search" ] || { echo "no editor_search in $bin" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/editor-search-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# The text data of `bytes` bytes: base64 lines.
text_data() { (set +o pipefail; head -c $(($1 * 3 / 4 + 4096)) /dev/urandom | base64 -w 76 | head -c "$1"); }

# check NAME FILE TEXT AT: the editor and grep find TEXT at the 1-based position AT of FILE.
check() {
  local found grep_at
  found=$("$bin/editor_search" "$2" "$3")
  # sed reads to the end (head would leave grep to die of SIGPIPE when the line holds the text
  # twice); no match at all gives an empty offset and the mismatch below.
  grep_at=$(grep -b -o -a -i -F -m1 "$3" "$2" | sed -n 1p | cut -d: -f1 || true)
  if [ "$found" != "$4" ] || [ "$grep_at" != $(($4 - 1)) ]; then
    echo "MISMATCH ($1): editor_search found $found, grep found offset $grep_at, the text is at $4" >&2
    exit 1
  fi
}

# table TITLE MIB JSON NAME...: the mean times of the commands, their speed and the editor's ratio.
table() {
  python3 - "$@" <<'PY'
import json, sys
title, mib, path, names = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4:]
r = {x["command"]: x["mean"] for x in json.load(open(path))["results"]}
ours = r["editor_search"]
print(f"{title:<28} {'seconds':>10} {'MiB/s':>10} {'ratio':>8}")
for name in names:
    t = r[name]
    print(f"{name:<28} {t:>10.4f} {mib / t:>10.0f} {ours / t:>8.3f}")
PY
}

# 1. Cached text data, the needle written in mixed case 1000 bytes before the end.
bytes=$((size_mib * 1024 * 1024))
text_data "$bytes" >"$work/DATA.BIN"
at=$((bytes - 1000))
printf 'Kestrel-Needle' | dd of="$work/DATA.BIN" bs=1 seek=$((at - 1)) conv=notrunc status=none
check cached "$work/DATA.BIN" kestrel-needle "$at"
hyperfine -N --style none --runs "$runs" --warmup 2 --export-json "$work/cached.json" \
  -n editor_search "'$bin/editor_search' '$work/DATA.BIN' kestrel-needle" \
  -n grep-first "grep -b -o -a -i -F -m1 kestrel-needle '$work/DATA.BIN'" \
  -n grep-count "grep -c -a -i -F kestrel-needle '$work/DATA.BIN'" >/dev/null
table "search ($size_mib MiB, cached)" "$size_mib" "$work/cached.json" editor_search grep-first grep-count

# 2. The sparse file.
mib=$((1024 * 1024))
sparse_bytes=$((5 * 1024 * mib))
truncate -s "$sparse_bytes" "$work/SPARSE.BIN"
for run_at in 0 $((sparse_bytes / 2)) $((sparse_bytes - mib)); do
  text_data "$mib" | dd of="$work/SPARSE.BIN" bs=1M seek=$((run_at / mib)) conv=notrunc status=none
done
rm -f "$work/DATA.BIN"
sparse_at=$((sparse_bytes - 5000))
printf 'Kestrel-Needle' | dd of="$work/SPARSE.BIN" bs=1 seek=$((sparse_at - 1)) conv=notrunc status=none
allocated=$(($(stat -c %b "$work/SPARSE.BIN") * $(stat -c %B "$work/SPARSE.BIN")))
echo
if [ "$allocated" -gt $((64 * mib)) ]; then
  echo "sparse search skipped: ${TMPDIR:-/tmp} keeps no holes ($allocated bytes allocated)"
  exit 0
fi
check sparse "$work/SPARSE.BIN" kestrel-needle "$sparse_at"
hyperfine -N --style none --runs "${SPARSE_RUNS:-3}" --warmup 1 --export-json "$work/sparse.json" \
  -n editor_search "'$bin/editor_search' '$work/SPARSE.BIN' kestrel-needle" \
  -n grep-a-first "grep -a -F -i -m1 kestrel-needle '$work/SPARSE.BIN'" \
  -n grep-binary-first "grep -F -i -m1 kestrel-needle '$work/SPARSE.BIN'" >/dev/null
table "search (5 GiB sparse)" 5120 "$work/sparse.json" editor_search grep-a-first grep-binary-first
echo "ratio = editor_search time / that command's time (below 1: the editor is faster)"
