#!/usr/bin/env bash
# Times clockset against `touch -d` stamping the same 10,000 files and prints both with their
# ratio. Clockset also lists and reads back every stamp, which touch does not do. Afterwards
# every file's stamp is checked.
#
# usage: bench/clockset_vs_touch.sh [--lower] [BIN_DIR] [FILES]
#   --lower  give the files lower-case host names (f00001.txt): clockset upper-cases what it is
#            given, so every name it stamps is then found without regard to case
#   BIN_DIR  folder holding clockset and libkestrun.so (default: build/release/bin)
#   FILES    number of files (default 10000)
set -euo pipefail
names='F%05g.TXT'
glob='*.TXT'
if [ "${1:-}" = --lower ]; then
  names='f%05g.txt'
  glob='*.txt'
  shift
fi
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$top/build/release/bin}" && pwd)
count=${2:-10000}
runs=${RUNS:-5}
[ -x "$bin/clockset" ] || { echo "no clockset in $bin" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/clockset-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
(cd "$work/files" && seq -f "$names" 1 "$count" | xargs touch)

export TZ=UTC
hyperfine --style none --runs "$runs" --warmup 1 --export-json "$work/times.json" \
  -n clockset "cd '$work/files' && '$bin/clockset' /D:11-01-1994 /T:10:20:30 '*.TXT'" \
  -n touch "cd '$work/files' && touch -m -d '1994-11-01 10:20:30' $glob" >/dev/null

# Both set the same stamp, so check clockset's own work once more on a fresh stamp.
(cd "$work/files" && touch -m -d '2000-01-01 00:00:00' $glob && "$bin/clockset" /D:11-01-1994 /T:10:20:30 '*.TXT' >/dev/null)
wrong=$(find "$work/files" -type f ! -newermt '1994-11-01 10:20:29' -o -type f -newermt '1994-11-01 10:20:30' | wc -l)
if [ "$wrong" -ne 0 ]; then
  echo "MISMATCH: $wrong files without the stamp 11-01-1994 10:20:30" >&2
  exit 1
fi
case "$names" in F*) kind=upper ;; *) kind=lower ;; esac
python3 - "$work/times.json" "$count" "$kind" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
c, t = r["clockset"]["mean"], r["touch"]["mean"]
print(f"{'files':<10} {'names':<6} {'clockset s':>12} {'touch s':>12} {'ratio':>8}")
print(f"{sys.argv[2]:<10} {sys.argv[3]:<6} {c:12.3f} {t:12.3f} {c / t:8.2f}")
PY
echo "ratio = clockset time / touch time (mean of $runs runs each); all stamps checked"
