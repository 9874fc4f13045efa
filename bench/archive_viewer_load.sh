#!/bin/sh
# The archive viewer's load of a ZIP of 100,000 small members (the one archive_zip_listing.sh
# lists), headless through Hexcraft's main menu and file dialog, beside `unzip -Zv` and `7z l`
# listing the same file; then how long the 100,002-line list takes to draw and to answer End and
# Page Up. Best of 5 runs each.
# Usage: bench/archive_viewer_load.sh [build folder]   (default build/release; needs archive_viewer_load)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
viewer=$build/bin/archive_viewer_load
[ -x "$viewer" ] || { echo "archive_viewer_load not built in $build (cmake --build $build --target archive_viewer_load)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zipfile=$work/MANY.ZIP
python3 - "$zipfile" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for i in range(100000):
        info = zipfile.ZipInfo("dir%03d/member%06d.txt" % (i // 1000, i), (2020, 1, 2, 3, 4, 6))
        z.writestr(info, b"" if i % 2 else b"x" * (i % 17))
PY
best_load= best_draw= best_end= best_up= lines=
for _ in 1 2 3 4 5; do
  set -- $("$viewer" "$zipfile")
  lines=$1
  if [ -z "$best_load" ] || [ "$(echo "$2 < $best_load" | bc -l)" = 1 ]; then best_load=$2; fi
  if [ -z "$best_draw" ] || [ "$(echo "$3 < $best_draw" | bc -l)" = 1 ]; then best_draw=$3; fi
  if [ -z "$best_end" ] || [ "$(echo "$4 < $best_end" | bc -l)" = 1 ]; then best_end=$4; fi
  if [ -z "$best_up" ] || [ "$(echo "$5 < $best_up" | bc -l)" = 1 ]; then best_up=$5; fi
done
echo "archive: $(stat -c %s "$zipfile") bytes, list lines in the viewer: $lines"
seconds() {  # best of 5 runs of a command, in seconds
  best=
  for _ in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
printf 'viewer load          %8.3f s\n' "$best_load"
for tool in "unzip -Zv" "7z l"; do
  set -- $tool
  if command -v "$1" >/dev/null 2>&1; then
    theirs=$(seconds "$@" "$zipfile")
    printf '%-20s %8.3f s   viewer/theirs = %.3f\n' "$tool" "$theirs" "$(echo "$best_load / $theirs" | bc -l)"
  else
    echo "$tool: not installed"
  fi
done
printf 'draw with the listing %7.3f ms\n' "$best_draw"
printf 'End in the list       %7.3f ms\n' "$best_end"
printf 'Page Up in the list   %7.3f ms\n' "$best_up"
