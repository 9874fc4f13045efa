#!/bin/sh
# Lists a ZIP of 100,000 small members through the kestrun Archive... services (archive_list -q)
# and with `unzip -Zv` and `7z l` on the same file, and prints the times and their ratios.
# Usage: bench/archive_zip_listing.sh [build folder]   (default build/release; needs archive_list)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/zip_listing_common.sh"
build=${1:-$here/build/release}
lister=$build/bin/archive_list
[ -x "$lister" ] || { echo "archive_list not built in $build (cmake --build $build --target archive_list)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zipfile=$work/many.zip
make_many_zip "$zipfile"
count=$("$lister" -q "$zipfile")
echo "archive: $(stat -c %s "$zipfile") bytes, members listed by us: $count"
ours=$(seconds "$lister" -q "$zipfile")
printf 'kestrun services     %8.3f s\n' "$ours"
compare_with_listers "$ours" "$zipfile" ours/theirs
