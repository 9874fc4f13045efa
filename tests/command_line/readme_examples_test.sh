#!/usr/bin/env bash
# The README's examples, each a shell block that starts with cd "$(mktemp -d)", run as a reader
# would run them from the top of the checkout with the programs on PATH: every command is found,
# and nothing changes outside the scratch folders they make (the checkout, the home folder).
# usage: readme_examples_test.sh <top of the checkout> <folder of the built programs>
set -euo pipefail
top=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/tmp" "$scratch/blocks"

# The blocks, one file each. A block that runs one of the programs without starting in a scratch
# folder is an example that works on the checkout (or wherever the reader stands): refused.
awk -v out="$scratch/blocks" '
  /^```sh$/ { inside = 1; first = 1; next }
  /^```/ { inside = 0; next }
  inside && first { first = 0; keep = ($0 == "cd \"$(mktemp -d)\""); if (keep) file = out "/" ++n ".sh" }
  inside && !keep && /^(\.\/run\.sh )?(hexcraft|kestrel|clockset|tailwipe)( |$)/ { print "outside a scratch folder: " $0 > "/dev/stderr"; bad = 1 }
  inside && keep { print > file }
  END { exit bad }
' "$top/README.md" || fail "the README shows a program run outside a scratch folder"
blocks=("$scratch"/blocks/*.sh)
[ -e "${blocks[0]}" ] || fail "the README shows no example that starts in a scratch folder"

# The checkout (its build trees and git's own folder aside) and the home folder, file by file.
state() {
  find "$top" \( -path "$top/build" -o -path "$top/.git" \) -prune -o -printf '%P %y %s %T@ %m\n' | sort
  find "$scratch/home" -mindepth 1 -printf 'home: %P\n'
}
before=$(state)
for block in "${blocks[@]}"; do
  echo "== README example $(basename "$block" .sh):"
  cat "$block"
  out=$(cd "$top" && env PATH="$bin:$PATH" HOME="$scratch/home" TMPDIR="$scratch/tmp" bash "$block" </dev/null 2>&1) ||
    true  # the forms programs end without a terminal; what counts is what the commands leave
  if grep -E 'command not found|No such file or directory' <<<"$out"; then
    fail "README example $(basename "$block" .sh) names something that is not there"
  fi
  # Beside the scratch folders mktemp made, nothing lands in the temporary folder either.
  strays=$(find "$scratch/tmp" -mindepth 1 -maxdepth 1 ! \( -type d -name 'tmp.*' \) -printf '%P\n')
  [ -z "$strays" ] || fail "README example $(basename "$block" .sh) wrote beside its scratch folder: $strays"
  after=$(state)
  [ "$after" = "$before" ] ||
    fail "README example $(basename "$block" .sh) changed things outside its scratch folder:"$'\n'"$(diff <(echo "$before") <(echo "$after") || true)"
done
echo "${#blocks[@]} examples ran in scratch folders and changed nothing outside them"
