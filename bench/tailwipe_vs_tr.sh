#!/usr/bin/env bash
# Times tailwipe against `tr '\032' ' '` on the same 1 GiB of data and prints both with their
# ratio. Three data sets: text with end-of-file markers scattered through it, random bytes
# (a marker every 256 bytes on average), and a sparse file (SPARSE_MIB, all holes but two short
# runs of data with a marker each; its allocated blocks before and after tailwipe are printed
# too). Each tailwipe run gets a fresh copy of the data (the copying is not timed; the sparse
# copy keeps its holes); tr reads the same data and writes a new file. The results are compared
# byte for byte.
#
# usage: bench/tailwipe_vs_tr.sh [BIN_DIR] [SIZE_MIB]
#   BIN_DIR   folder holding tailwipe (default: build/release/bin; build it with
#             `cmake --preset release && cmake --build --preset release --target tailwipe`)
#   SIZE_MIB  size of the text and random data in MiB (default 1024)
#   SPARSE_MIB (environment) size of the sparse file in MiB (default 200)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$top/build/release/bin}" && pwd)
size_mib=${2:-1024}
sparse_mib=${SPARSE_MIB:-200}
runs=${RUNS:-5}
[ -x "$bin/tailwipe" ] || { echo "no tailwipe in $bin" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tailwipe-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
bytes=$((size_mib * 1024 * 1024))

make_text() {
  # base64 text (no markers), then one marker at each of 4096 random places.
  # (the last head ends the pipe early on purpose)
  (set +o pipefail; head -c $((bytes * 3 / 4 + 4096)) /dev/urandom | base64 -w 76 | head -c "$bytes" >"$work/src")
  python3 - "$work/src" "$bytes" <<'PY'
import os, random, sys
path, size = sys.argv[1], int(sys.argv[2])
random.seed(26)
with open(path, "r+b") as f:
    for pos in sorted(random.randrange(size) for _ in range(4096)):
        f.seek(pos)
        f.write(b"\x1a")
    f.seek(size - 1)
    f.write(b"\x1a")
PY
}

make_random() { head -c "$bytes" /dev/urandom >"$work/src"; }

make_sparse() {
  # Holes but for 4 KiB of text at 1000 and 4 KiB at two thirds, each with one marker.
  rm -f "$work/src"
  truncate -s "${sparse_mib}M" "$work/src"
  python3 - "$work/src" $((sparse_mib * 1024 * 1024)) <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as f:
    for pos in (1000, size * 2 // 3):
        f.seek(pos)
        f.write(b"text\x1a".ljust(4096, b"."))
PY
}

label() {
  if [ "$1" = sparse ]; then echo "sparse ${sparse_mib} MiB ($2 markers)"; else echo "$1 ($2 markers)"; fi
}

printf '%-26s %12s %12s %8s\n' "data (${size_mib} MiB)" "tailwipe s" "tr s" "ratio"
allocation=
for kind in text random sparse; do
  "make_$kind"
  markers=$(tr -cd '\032' <"$work/src" | wc -c)
  hyperfine --style none --runs "$runs" --warmup 1 --export-json "$work/times.json" \
    --prepare "cp --sparse=always '$work/src' '$work/F.DAT'" \
    -n tailwipe "cd '$work' && '$bin/tailwipe' F.DAT" \
    -n tr "tr '\\032' ' ' < '$work/src' > '$work/g'" >/dev/null
  cp --sparse=always "$work/src" "$work/F.DAT"
  before=$(stat -c %b "$work/F.DAT")
  (cd "$work" && "$bin/tailwipe" F.DAT >/dev/null)
  if [ "$kind" = sparse ]; then
    allocation="sparse file: $before blocks of 512 bytes allocated before tailwipe, $(stat -c %b "$work/F.DAT") after"
  fi
  tr '\032' ' ' <"$work/src" >"$work/g"
  if ! cmp -s "$work/F.DAT" "$work/g"; then
    echo "MISMATCH: tailwipe and tr results differ on $kind data" >&2
    exit 1
  fi
  python3 - "$work/times.json" "$(label "$kind" "$markers")" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
t, g = r["tailwipe"]["mean"], r["tr"]["mean"]
print(f"{sys.argv[2]:<26} {t:12.3f} {g:12.3f} {t / g:8.2f}")
PY
done
echo "$allocation"
echo "ratio = tailwipe time / tr time (mean of $runs runs each); results identical"
