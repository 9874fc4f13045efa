#!/bin/sh
# The archive listing benchmark, each case beside the fastest lister of its format, same run:
#  - a ZIP of 100,000 small members through the kestrun Archive... services (archive_list -q),
#    with `unzip -Zv` and `7z l` on the same file;
#  - a 7z of 100,100 small members, every member's fields printed (CRCs included), with `7z l`;
#  - a 2.6 KB 7z whose packed header states 134,217,728 members: time and peak memory of the
#    listing and of the archive viewer's load, with `7z l` on the same file.
# Usage: bench/archive_zip_listing.sh [build folder]   (default build/release; needs archive_list,
# and archive_viewer_load for the viewer's figures)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/zip_listing_common.sh"
build=${1:-$here/build/release}
lister=$build/bin/archive_list
viewer=$build/bin/archive_viewer_load
[ -x "$lister" ] || { echo "archive_list not built in $build (cmake --build $build --target archive_list)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

zipfile=$work/many.zip
make_many_zip "$zipfile"
count=$("$lister" -q "$zipfile")
echo "ZIP: $(stat -c %s "$zipfile") bytes, members listed by us: $count"
ours=$(seconds "$lister" -q "$zipfile")
printf 'kestrun services     %8.3f s\n' "$ours"
compare_with_listers "$ours" "$zipfile" ours/theirs

if command -v 7z >/dev/null 2>&1; then
  sevenzip=$work/many.7z
  make_many_7z "$sevenzip"
  echo "7z: $(stat -c %s "$sevenzip") bytes, members listed by us: $("$lister" -q "$sevenzip")"
  ours=$(seconds "$lister" "$sevenzip")
  theirs=$(seconds 7z l "$sevenzip")
  printf 'kestrun services     %8.3f s\n' "$ours"
  printf '%-20s %8.3f s   ours/theirs = %.3f\n' "7z l" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
else
  echo "7z: not installed, the 7z case is left out"
fi

hostile=$work/HOSTILE.7Z
python3 "$here/services/archive/tests/hostile_7z.py" "$hostile"
echo "hostile 7z: $(stat -c %s "$hostile") bytes, 134,217,728 members stated, listed by us: $("$lister" -q "$hostile")"
set -- $(time_and_peak "$lister" "$hostile")
printf 'kestrun services     %8.3f s   peak %7d KiB\n' "$1" "$2"
if [ -x "$viewer" ]; then
  set -- $(time_and_peak "$viewer" "$hostile")
  printf 'archive viewer load  %8.3f s   peak %7d KiB\n' "$1" "$2"
fi
if command -v 7z >/dev/null 2>&1; then
  set -- $(time_and_peak timeout 120 7z l "$hostile")
  printf '%-20s %8.3f s   peak %7d KiB\n' "7z l" "$1" "$2"
fi
