#!/usr/bin/env bash
# The manual pages as the build made them: mandoc -Tlint finds nothing to warn about (a date it
# reads, no unknown macro), and man renders each within an 80-column terminal.
# usage: check_pages.sh <folder of the built pages> <page>...
set -euo pipefail
export LC_ALL=C.UTF-8  # ${#line} counts characters
folder=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v mandoc >/dev/null || fail "mandoc is not installed (scripts/setup.sh test installs it)"
for page in "$@"; do
  file=$folder/$page
  [ -f "$file" ] || fail "$page was not built"
  lint=$(mandoc -Tlint -W warning "$file" 2>&1) || fail "mandoc -Tlint $page:"$'\n'"$lint"
  [ -z "$lint" ] || fail "mandoc -Tlint $page:"$'\n'"$lint"
  text=$(MANWIDTH=80 man -l "$file" 2>&1) || fail "man -l $page failed: $text"
  wide=""
  while IFS= read -r line; do
    [ "${#line}" -le 80 ] || wide+="${#line}: $line"$'\n'
  done < <(sed 's/.\x08//g' <<<"$text")
  [ -z "$wide" ] || fail "$page has lines wider than 80 columns:"$'\n'"$wide"
  echo "$page: clean, within 80 columns"
done
