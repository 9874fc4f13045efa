#!/usr/bin/env bash
# Times tailwipe against `tr '\032' ' '` on the same data and prints both with their ratio, and
# beside them the floor of an in-place filter: `io_floor rw64`, which reads every 64 KiB block
# and writes it back where it was. Four data sets: 1 GiB of text with end-of-file markers
# scattered through it, 1 GiB of random bytes (a marker every 256 bytes on average), 256 MiB of
# random bytes with a marker every 997 bytes and no other, and a sparse file (SPARSE_MIB, all
# holes but two short runs of data with a marker each; its allocated blocks before and after
# tailwipe are printed too). Each tailwipe and io_floor run gets a fresh copy of the data (the
# copying is not timed; the sparse copy keeps its holes); tr reads the same data and writes a new
# file. The results are compared byte for byte. Goals: tailwipe at most 0.20 x tr and 1.5 x the
# 64 KiB loop on the data with a marker every 997 bytes.
#
# usage: bench/tailwipe_vs_tr.sh [BIN_DIR] [SIZE_MIB]
#   BIN_DIR   folder holding tailwipe and io_floor (default: build/release/bin; build them with
#             `cmake --preset release && cmake --build --preset release --target tailwipe io_floor`)
#   SIZE_MIB  size of the text and random data in MiB (default 1024)
#   SPARSE_MIB (environment) size of the sparse file in MiB (default 200)
#   MARKED_MIB (environment) size of the data with a marker every 997 bytes (default 256)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$top/build/release/bin}" && pwd)
size_mib=${2:-1024}
sparse_mib=${SPARSE_MIB:-200}
runs=${RUNS:-5}
marked_mib=${MARKED_MIB:-256}
for program in tailwipe io_floor; do
  [ -x "$bin/$program" ] || { echo "no $program in $bin" >&2; exit 2; }
done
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

make_every997() {
  # Random bytes without markers, then a marker every 997 bytes.
  head -c $((marked_mib * 1024 * 1024)) /dev/urandom | tr '\032' '\033' >"$work/src"
  python3 - "$work/src" <<'PY'
import mmap, sys
with open(sys.argv[1], "r+b") as f, mmap.mmap(f.fileno(), 0) as m:
    for pos in range(996, len(m), 997):
        m[pos] = 26
PY
}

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
  case $1 in
    sparse) echo "sparse ${sparse_mib} MiB ($2 markers)" ;;
    every997) echo "997 apart, ${marked_mib} MiB ($2)" ;;
    *) echo "$1 ${size_mib} MiB ($2 markers)" ;;
  esac
}

printf '%-34s %10s %8s %8s %8s %8s\n' "data" "tailwipe s" "tr s" "rw64 s" "vs tr" "vs rw64"
allocation=
for kind in text random every997 sparse; do
  "make_$kind"
  markers=$(tr -cd '\032' <"$work/src" | wc -c)
  hyperfine --style none --runs "$runs" --warmup 1 --export-json "$work/times.json" \
    --prepare "cp --sparse=always '$work/src' '$work/F.DAT'" \
    -n tailwipe "cd '$work' && '$bin/tailwipe' F.DAT" \
    -n tr "tr '\\032' ' ' < '$work/src' > '$work/g'" \
    -n rw64 "'$bin/io_floor' rw64 '$work/F.DAT'" >/dev/null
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
t, g, f = r["tailwipe"]["mean"], r["tr"]["mean"], r["rw64"]["mean"]
print(f"{sys.argv[2]:<34} {t:10.3f} {g:8.3f} {f:8.3f} {t / g:8.3f} {t / f:8.2f}")
PY
done
echo "$allocation"
echo "vs tr, vs rw64 = tailwipe time / that command's time (mean of $runs runs each); results identical"
