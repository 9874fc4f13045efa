#!/usr/bin/env bash
# Checks C++ sources against the tree's .clang-format and .clang-tidy. Exits 1 when a file's
# formatting differs from what clang-format makes of it or clang-tidy finds anything, 2 on a usage
# error, 0 when all is clean.
#   scripts/lint.sh                 the files changed against the base: committed since
#                                   `git merge-base HEAD origin/main` (HEAD~1 without origin/main),
#                                   changed in the working tree, or new and not ignored
#   scripts/lint.sh --base REF      the same against REF
#   scripts/lint.sh --all           every C++ file of the tree
#   scripts/lint.sh FILE...         the files given
# Options: --format-only, --tidy-only, -j N (clang-tidy runs at once; default 4).
# clang-tidy reads the compile commands of the ci build (build/ci/compile_commands.json; the ci
# preset is configured when they are missing). A file the ci build does not compile (the fuzz
# targets) is only format-checked; a header is tidied through the source file of its own name,
# else through a compiled source that includes it, and its findings are reported with that file's.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top" || exit 2

usage() { sed -n '2,16s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2; exit 2; }

mode=changed base="" jobs=4 do_format=1 do_tidy=1
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --all) mode=all ;;
    --base) [ $# -ge 2 ] || usage; base=$2; shift ;;
    --format-only) do_tidy=0 ;;
    --tidy-only) do_format=0 ;;
    -j) [ $# -ge 2 ] || usage; jobs=$2; shift ;;
    -j[0-9]*) jobs=${1#-j} ;;
    -h|--help) usage ;;
    --) shift; files+=("$@"); break ;;
    -*) echo "lint: unknown option $1" >&2; usage ;;
    *) files+=("$1") ;;
  esac
  shift
done
[ ${#files[@]} -gt 0 ] && mode=given
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "lint: -j takes a count, not $jobs" >&2; exit 2; }

tool() {  # tool NAME: the Debian 12 versioned binary when there, else the plain name
  if command -v "$1-14" >/dev/null; then echo "$1-14"
  elif command -v "$1" >/dev/null; then echo "$1"
  else echo "lint: $1 is not installed (scripts/setup.sh test installs it)" >&2; exit 2
  fi
}

is_cxx() { case $1 in *.cpp|*.h) return 0 ;; *) return 1 ;; esac; }

# lines VAR CMD...: the lines CMD prints, into the array VAR; a failing CMD is a usage error (2)
# rather than an empty list that would leave every file unchecked.
lines() {
  local -n into=$1
  local out
  shift
  out=$("$@") || { echo "lint: $* failed" >&2; exit 2; }
  into=()
  [ -z "$out" ] || mapfile -t into <<<"$out"
}
changed_files() {
  git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h' || return
  git ls-files --others --exclude-standard -- '*.cpp' '*.h'
}

case $mode in
  all) lines files git ls-files -- '*.cpp' '*.h' ;;
  changed)
    if [ -z "$base" ]; then
      base=$(git merge-base HEAD origin/main 2>/dev/null) || base=HEAD~1
    fi
    git rev-parse --verify -q "$base^{commit}" >/dev/null || { echo "lint: no commit $base to compare with" >&2; exit 2; }
    lines files changed_files
    [ ${#files[@]} -eq 0 ] || mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)
    ;;
  given)
    kept=()
    for f in "${files[@]}"; do
      [ -f "$f" ] || { echo "lint: no file $f" >&2; exit 2; }
      is_cxx "$f" && kept+=("$(realpath --relative-to="$top" "$f")")
    done
    files=("${kept[@]+"${kept[@]}"}")
    ;;
esac
if [ ${#files[@]} -eq 0 ]; then
  echo "lint: no C++ files to check${base:+ (changed against $base)}"
  exit 0
fi

status=0

if [ $do_format -eq 1 ]; then
  format=$(tool clang-format) || exit 2
  differ=()
  for f in "${files[@]}"; do
    "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || differ+=("$f")
  done
  if [ ${#differ[@]} -gt 0 ]; then
    status=1
    for f in "${differ[@]}"; do
      echo "lint: $f is not formatted (run: $format -i $f); the difference:"
      "$format" "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - | head -40
    done
  fi
  echo "lint: clang-format: ${#differ[@]} of ${#files[@]} files differ"
fi

if [ $do_tidy -eq 1 ]; then
  tidy=$(tool clang-tidy) || exit 2
  db=$top/build/ci/compile_commands.json
  if [ ! -f "$db" ]; then
    cmake --preset ci >/dev/null || { echo "lint: configuring the ci preset failed" >&2; exit 2; }
  fi
  lines compiled python3 -c '
import json, os, sys
for path in sorted({os.path.normpath(os.path.join(e["directory"], e["file"])) for e in json.load(open(sys.argv[1]))}):
    print(os.path.relpath(path, sys.argv[2]))' "$db" "$top"
  declare -A inDb=()
  for f in "${compiled[@]}"; do inDb[$f]=1; done
  sources=() headers=() skipped=()
  declare -A picked=()
  pick() { [ -n "${picked[$1]:-}" ] || sources+=("$1"); picked[$1]=1; }
  for f in "${files[@]}"; do
    if [[ $f == *.cpp ]]; then
      if [ -n "${inDb[$f]:-}" ]; then pick "$f"; else skipped+=("$f"); fi
      continue
    fi
    headers+=("$f")
    # With --all every header is reached through the sources that include it.
    [ $mode = all ] && continue
    # A header is tidied through the source file of its name, else through the first compiled
    # source that includes it.
    unit=${f%.h}.cpp
    if [ -z "${inDb[$unit]:-}" ]; then
      name=$(basename "$f")
      includes="#include *\"([^\"]*/)?${name//./\\.}\""
      near=()
      for c in "${compiled[@]}"; do [[ $c == "$(dirname "$f")"/* ]] && near+=("$c"); done
      unit=$( { grep -lE "$includes" "${near[@]}" /dev/null; grep -lE "$includes" "${compiled[@]}"; } 2>/dev/null | head -1)
    fi
    if [ -n "$unit" ]; then pick "$unit"; else skipped+=("$f"); fi
  done
  # Findings are reported for the files checked and the headers among them (for --all, every
  # header of the tree).
  if [ $mode = all ]; then
    filter="^$top/(platform|services|hexcraft|control_center|clockset|tailwipe|tests|bench|fuzz)/"
  else
    filter='^$'
    for h in "${headers[@]+"${headers[@]}"}"; do
      filter+="|^$(printf '%s' "$top/$h" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$"
    done
  fi
  found=0
  if [ ${#sources[@]} -gt 0 ]; then
    logs=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-lint.XXXXXX")
    trap 'rm -rf "$logs"' EXIT
    export tidy db logs filter
    printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -I{} sh -c '
      log="$logs/$(printf "%s" "$1" | tr / _).log"
      "$tidy" -p "$(dirname "$db")" --quiet --warnings-as-errors="*" --header-filter="$filter" \
        --extra-arg=-Wno-unknown-warning-option "$1" \
        >"$log" 2>&1 || echo "$1" >>"$logs/failed"' sh {} ||
      { echo "lint: clang-tidy could not be run over every file (xargs: exit $?)" >&2; status=1; }
    if [ -f "$logs/failed" ]; then
      status=1
      found=$(sort -u "$logs/failed" | wc -l)
      while IFS= read -r f; do
        echo "lint: clang-tidy on $f:"
        grep -v '^[0-9]* warnings\? \(and [0-9]* errors\? \)\?generated\.$' "$logs/$(printf '%s' "$f" | tr / _).log"
      done < <(sort -u "$logs/failed")
    fi
  fi
  if [ ${#skipped[@]} -gt 0 ]; then
    echo "lint: clang-tidy left out what no source of the ci build compiles or includes: ${skipped[*]}"
  fi
  echo "lint: clang-tidy: $found of ${#sources[@]} source files with findings"
fi

exit $status
