#!/bin/sh
# The archive viewer's load of a ZIP of 100,000 small members (the one archive_zip_listing.sh
# lists), headless through Hexcraft's main menu and file dialog, beside `unzip -Zv` and `7z l`
# listing the same file; then how long the 100,002-line list takes to draw and to answer End and
# Page Up. Best of 5 runs each.
# Usage: bench/archive_viewer_load.sh [build folder]   (default build/release; needs archive_viewer_load)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/zip_listing_common.sh"
build=${1:-$here/build/release}
viewer=$build/bin/archive_viewer_load
[ -x "$viewer" ] || { echo "archive_viewer_load not built in $build (cmake --build $build --target archive_viewer_load)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zipfile=$work/MANY.ZIP
make_many_zip "$zipfile"
best_load= best_draw= best_end= best_up= lines=
for _ in 1 2 3 4 5; do
  set -- $("$viewer" "$zipfile")
  lines=$1
  best_load=$(lesser "$best_load" "$2")
  best_draw=$(lesser "$best_draw" "$3")
  best_end=$(lesser "$best_end" "$4")
  best_up=$(lesser "$best_up" "$5")
done
echo "archive: $(stat -c %s "$zipfile") bytes, list lines in the viewer: $lines"
printf 'viewer load          %8.3f s\n' "$best_load"
compare_with_listers "$best_load" "$zipfile" viewer/theirs
printf 'draw with the listing %7.3f ms\n' "$best_draw"
printf 'End in the list       %7.3f ms\n' "$best_end"
printf 'Page Up in the list   %7.3f ms\n' "$best_up"
