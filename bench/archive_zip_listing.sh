#!/bin/sh
# Lists a ZIP of 100,000 small members through the kestrun Archive... services (archive_list -q)
# and with `unzip -Zv` and `7z l` on the same file, and prints the times and their ratios.
# Usage: bench/archive_zip_listing.sh [build folder]   (default build/release; needs archive_list)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
lister=$build/bin/archive_list
[ -x "$lister" ] || { echo "archive_list not built in $build (cmake --build $build --target archive_list)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zipfile=$work/many.zip
python3 - "$zipfile" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for i in range(100000):
        info = zipfile.ZipInfo("dir%03d/member%06d.txt" % (i // 1000, i), (2020, 1, 2, 3, 4, 6))
        z.writestr(info, b"" if i % 2 else b"x" * (i % 17))
PY
count=$("$lister" -q "$zipfile")
echo "archive: $(stat -c %s "$zipfile") bytes, members listed by us: $count"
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
ours=$(seconds "$lister" -q "$zipfile")
printf 'kestrun services     %8.3f s\n' "$ours"
for tool in "unzip -Zv" "7z l"; do
  set -- $tool
  if command -v "$1" >/dev/null 2>&1; then
    theirs=$(seconds "$@" "$zipfile")
    printf '%-20s %8.3f s   ours/theirs = %.3f\n' "$tool" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
  else
    echo "$tool: not installed"
  fi
done
