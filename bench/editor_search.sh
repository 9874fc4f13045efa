#!/usr/bin/env bash
# Times the hex editor's text search against grep and ripgrep in the same run and prints the
# times with their ratios, on four files:
# 1. SIZE_MIB MiB of text data (base64 lines, read from the page cache after the warm-up), the
#    text only near the end, so all read nearly all of it: `LC_ALL=C grep -a -F -i -b -o -m1` and
#    `rg -a -F -i -b -o -m1` stop at the first match as the editor does, `grep -c -a -i -F` counts
#    the matching lines of the whole file; `io_floor read4` is the read limit of the host (four
#    threads doing pread and memchr over the file). Goals: the editor at most 0.5 x grep-first,
#    0.65 x rg, 2 x the read limit.
# 2. 512 MiB of the letter a, searching "aba" (the only b near the end): every place starts and
#    ends like the text. Goal: the editor at most 1.0 x rg.
# 3. A sparse file of 512 MiB of zero bytes (holes, read as zeros), searching "&H00 01 00" (the
#    only byte 1 near the end). Goal: the editor at most 1.0 x rg.
# 4. A sparse file of 5 GiB: three 1 MiB runs of text data (at the start, in the middle, at the
#    end), holes between them, the only match near the end. `grep -a -F -i -m1` reads the holes;
#    without -a grep takes the file for binary and passes over them. Goal: the editor in 0.5 s.
# The positions found are compared with grep's.
#
# usage: bench/editor_search.sh [BIN_DIR] [SIZE_MIB]
#   BIN_DIR   folder holding editor_search and io_floor (default: build/release/bin; build them
#             with `cmake --preset release && cmake --build --preset release --target editor_search io_floor`)
#   SIZE_MIB  size of the first file in MiB (default 512)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$top/build/release/bin}" && pwd)
size_mib=${2:-512}
runs=${RUNS:-10}  # SPARSE_RUNS (default 3) for the sparse file, whose grep -a reads 5 GiB
for program in editor_search io_floor; do
  [ -x "$bin/$program" ] || { echo "no $program in $bin" >&2; exit 2; }
done
for tool in hyperfine rg; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/editor-search-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# The text data of `bytes` bytes: base64 lines.
text_data() { (set +o pipefail; head -c $(($1 * 3 / 4 + 4096)) /dev/urandom | base64 -w 76 | head -c "$1"); }

# check NAME FILE TEXT AT [GREP_PATTERN]: the editor and grep find TEXT at the 1-based position AT
# of FILE (grep looks for GREP_PATTERN, a Perl pattern, when given).
check() {
  local found grep_at
  found=$("$bin/editor_search" "$2" "$3")
  # sed reads to the end (head would leave grep to die of SIGPIPE when the line holds the text
  # twice); no match at all gives an empty offset and the mismatch below.
  if [ $# -gt 4 ]; then
    grep_at=$(grep -b -o -a -P -m1 "$5" "$2" | sed -n 1p | cut -d: -f1 || true)
  else
    grep_at=$(grep -b -o -a -i -F -m1 "$3" "$2" | sed -n 1p | cut -d: -f1 || true)
  fi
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
  -n grep-count "grep -c -a -i -F kestrel-needle '$work/DATA.BIN'" \
  -n rg-first "rg -a -F -i -b -o -m1 kestrel-needle '$work/DATA.BIN'" \
  -n read-limit "'$bin/io_floor' read4 '$work/DATA.BIN'" >/dev/null
table "search ($size_mib MiB, cached)" "$size_mib" "$work/cached.json" editor_search grep-first grep-count rg-first \
  read-limit
rm -f "$work/DATA.BIN"

# 2. and 3. Every place a candidate: the first and last bytes of the text are everywhere.
crowded_bytes=$((512 * 1024 * 1024))
crowded_at=$((crowded_bytes - 1000))
head -c "$crowded_bytes" /dev/zero | tr '\0' a >"$work/LETTERS.BIN"
printf b | dd of="$work/LETTERS.BIN" bs=1 seek="$crowded_at" conv=notrunc status=none
check letters "$work/LETTERS.BIN" aba "$crowded_at"
echo
hyperfine -N --style none --runs "$runs" --warmup 2 --export-json "$work/letters.json" \
  -n editor_search "'$bin/editor_search' '$work/LETTERS.BIN' aba" \
  -n rg-first "rg -a -F -i -b -o -m1 aba '$work/LETTERS.BIN'" \
  -n grep-first "grep -b -o -a -i -F -m1 aba '$work/LETTERS.BIN'" >/dev/null
table "aba in 512 MiB of a" 512 "$work/letters.json" editor_search rg-first grep-first
rm -f "$work/LETTERS.BIN"
truncate -s "$crowded_bytes" "$work/ZEROS.BIN"
printf '\001' | dd of="$work/ZEROS.BIN" bs=1 seek="$crowded_at" conv=notrunc status=none
check zeros "$work/ZEROS.BIN" '&H00 01 00' "$crowded_at" '\x00\x01\x00'
echo
hyperfine -N --style none --runs "$runs" --warmup 2 --export-json "$work/zeros.json" \
  -n editor_search "'$bin/editor_search' '$work/ZEROS.BIN' '&H00 01 00'" \
  -n rg-first "rg -a -b -o -m1 '(?-u:\\x00\\x01\\x00)' '$work/ZEROS.BIN'" \
  -n grep-first "grep -b -o -a -P -m1 '\\x00\\x01\\x00' '$work/ZEROS.BIN'" >/dev/null
table "00 01 00 in 512 MiB of 0" 512 "$work/zeros.json" editor_search rg-first grep-first
rm -f "$work/ZEROS.BIN"

# 4. The sparse file.
mib=$((1024 * 1024))
sparse_bytes=$((5 * 1024 * mib))
truncate -s "$sparse_bytes" "$work/SPARSE.BIN"
for run_at in 0 $((sparse_bytes / 2)) $((sparse_bytes - mib)); do
  text_data "$mib" | dd of="$work/SPARSE.BIN" bs=1M seek=$((run_at / mib)) conv=notrunc status=none
done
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
