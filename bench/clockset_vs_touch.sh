#!/usr/bin/env bash
# Times clockset against `touch -m -d` (through xargs) stamping the same files, in two cases: a
# folder left alone for a while, and a folder whose entries changed a moment before each run
# (a file created in it just before). Prints the best of RUNS runs of each, their ratio, and
# clockset's peak memory. Clockset also lists and reads back every stamp, which touch does not
# do. Beside them runs stamp_floor (built with the benchmarks), which makes only the host calls
# that clockset's rules need and none of the suite's code: its ratio to touch is the least
# clockset's can be. Afterwards every file's stamp is checked.
#
# usage: bench/clockset_vs_touch.sh [--lower] [BIN_DIR] [FILES...]
#   --lower  give the files lower-case host names (f00001.txt): clockset upper-cases what it is
#            given, so every name it stamps is then found without regard to case
#   BIN_DIR  folder holding clockset, libkestrun.so and stamp_floor (default: build/release/bin)
#   FILES    numbers of files (default: 10000 100000)
#   RUNS     environment: runs per command (default 3), after one warm-up run
set -euo pipefail
names='F%06g.TXT'
glob='*.TXT'
kind=upper
if [ "${1:-}" = --lower ]; then
  names='f%06g.txt'
  glob='*.txt'
  kind=lower
  shift
fi
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$top/build/release/bin}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
runs=${RUNS:-3}
[ -x "$bin/clockset" ] || { echo "no clockset in $bin" >&2; exit 2; }
[ -x "$bin/stamp_floor" ] || { echo "no stamp_floor in $bin" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/clockset-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TZ=UTC
files="$work/files"
clockset_cmd="cd '$files' && '$bin/clockset' /D:11-01-1994 /T:10:20:30 '*.TXT' >/dev/null"
floor_cmd="cd '$files' && '$bin/stamp_floor' '${glob#\*}' 783685230 >/dev/null"
touch_cmd="cd '$files' && printf '%s\\0' $glob | xargs -0 touch -m -d '1994-11-01 10:20:30'"
# A new entry makes the folder's listing one of the moment.
fresh_prepare="rm -f '$files/fresh.tmp' && : >'$files/fresh.tmp'"

check_stamps() {
  (cd "$files" && printf '%s\0' $glob | xargs -0 touch -m -d '2000-01-01 00:00:00' &&
    "$bin/clockset" /D:11-01-1994 /T:10:20:30 '*.TXT' >/dev/null)
  local wrong
  wrong=$(find "$files" -type f -name "$glob" \( ! -newermt '1994-11-01 10:20:29' -o -newermt '1994-11-01 10:20:30' \) | wc -l)
  if [ "$wrong" -ne 0 ]; then
    echo "MISMATCH: $wrong files without the stamp 11-01-1994 10:20:30" >&2
    exit 1
  fi
}


: >"$work/table.txt"
for count in "${counts[@]}"; do
  rm -rf "$files"
  mkdir "$files"
  (cd "$files" && seq -f "$names" 1 "$count" | xargs touch)
  check_stamps
  # Let the folder settle: no entry has changed for a few seconds.
  sleep 3
  hyperfine --style none --runs "$runs" --warmup 1 --export-json "$work/settled.json" \
    -n clockset "$clockset_cmd" -n touch "$touch_cmd" -n floor "$floor_cmd" >/dev/null
  hyperfine --style none --runs "$runs" --warmup 1 --export-json "$work/fresh.json" --prepare "$fresh_prepare" \
    -n clockset "$clockset_cmd" -n touch "$touch_cmd" -n floor "$floor_cmd" >/dev/null
  # GNU time reports the maximum resident set of clockset alone; a child of a larger process (a
  # Python interpreter, say) would inherit that process's high-water mark through fork and exec.
  (cd "$files" && /usr/bin/time -f %M -o "$work/peak.kib" "$bin/clockset" /D:11-01-1994 /T:10:20:30 '*.TXT' >/dev/null)
  peak=$(awk 'END { printf "%.1f", $1 / 1024 }' "$work/peak.kib")
  check_stamps
  python3 - "$count" "$kind" "$work/settled.json" "$work/fresh.json" "$peak" >>"$work/table.txt" <<'PY'
import json, sys
count, kind, settled, fresh, peak = sys.argv[1:]
for case, path in (("settled", settled), ("fresh", fresh)):
    r = {x["command"]: x for x in json.load(open(path))["results"]}
    c, t, f = r["clockset"]["min"], r["touch"]["min"], r["floor"]["min"]
    print(f"{count:<8} {kind:<6} {case:<8} {c:12.3f} {t:12.3f} {c / t:8.2f} {f / t:8.2f} {float(peak):9.1f}")
PY
done
printf '%-8s %-6s %-8s %12s %12s %8s %8s %9s\n' files names folder 'clockset s' 'touch s' ratio floor 'peak MiB'
cat "$work/table.txt"
echo "ratio = clockset time / touch time (best of $runs runs each, same run); floor = stamp_floor time /"
echo "touch time (the host calls clockset's rules need, nothing else); peak = clockset's maximum"
echo "resident memory; folder: settled = unchanged for 3 s, fresh = an entry created just before each run;"
echo "all stamps checked"
