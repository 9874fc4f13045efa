#!/usr/bin/env bash
# A mutation check of a change: plants one slip at a time in the C++ lines changed since BASE
# (an off-by-one, a swapped comparison, a dropped check, a wrong constant), rebuilds the dev
# preset's build of the checkout, runs the tests, restores the file and says which slips no test
# caught, as FILE:LINE with the slip. Not part of ./test.sh or CI: it builds once per slip.
#   scripts/mutate.sh [options] [BASE] [-- PATH...]
# BASE: the commit the change is measured from (default: `git merge-base HEAD origin/main`, else
# main, else HEAD~1); the lines changed since then, committed or not, and new files not ignored.
# PATH...: only the files under these paths. Test code (tests/, test_support/, fuzz/, bench/) is
# never mutated.
# Options:
#   --tree DIR       the checkout to work on (default: the one holding the current directory)
#   -R REGEX         run only the tests whose names match (ctest -R); -E REGEX leaves some out
#                    (-E '^install' when another checkout runs its tests meanwhile: run as root,
#                    they install the packages on the machine)
#   -j N             tests run at once (ctest -j; default: the number of cores)
#   --build-jobs N   compilers run at once (default: as -j)
#   --max N          plant a sample of N of the possible slips (default 30; 0: all of them)
#   --seed S         which sample (default 1; the same seed and change give the same sample)
#   --timeout SECS   time limit of one slip's test run (default: 3 times the first run, +30 s);
#                    a run over it is counted as timed out, not as caught
#   --build-timeout SECS   time limit of one slip's build (default 900)
#   --list           print the sample and plant nothing
#   --again          plant again only the slips that survived the last whole run (after adding
#                    tests for them); a slip whose line has changed since is left out
#   -v               name the tests that caught each slip
#   -h, --help       this text
# It prints each survivor as FILE:LINE: SLIP, then "planted N, caught N, survived N", with the
# slips that timed out or did not build (a slip the compiler refuses is not a caught one) counted
# apart. A slip caught only by tests that pass when run once more counts as survived (flaky).
# Exit 0: no survivor; 1: survivors; 2: a usage error, or the tests fail without a slip.
# Every file is restored from a copy kept before it is touched, also on Ctrl-C or kill; a run
# stopped by SIGKILL leaves its copy in the checkout's git folder, and the next run restores it.
set -uo pipefail

usage() { sed -n '2,36s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit "${1:-2}"; }
say() { printf 'mutate: %s\n' "$*"; }
die() { printf 'mutate: %s\n' "$*" >&2; exit 2; }

tree="" base="" regex="" exclude="" jobs=$(nproc) bjobs="" max=30 seed=1 timeout="" build_timeout=900
list=0 verbose=0 again=0
paths=()
while [ $# -gt 0 ]; do
  case $1 in
    --tree) [ $# -ge 2 ] || usage; tree=$2; shift ;;
    --tree=*) tree=${1#--tree=} ;;
    -R) [ $# -ge 2 ] || usage; regex=$2; shift ;;
    -E) [ $# -ge 2 ] || usage; exclude=$2; shift ;;
    -j) [ $# -ge 2 ] || usage; jobs=$2; shift ;;
    -j[0-9]*) jobs=${1#-j} ;;
    --build-jobs) [ $# -ge 2 ] || usage; bjobs=$2; shift ;;
    --max) [ $# -ge 2 ] || usage; max=$2; shift ;;
    --max=*) max=${1#--max=} ;;
    --seed) [ $# -ge 2 ] || usage; seed=$2; shift ;;
    --seed=*) seed=${1#--seed=} ;;
    --timeout) [ $# -ge 2 ] || usage; timeout=$2; shift ;;
    --timeout=*) timeout=${1#--timeout=} ;;
    --build-timeout) [ $# -ge 2 ] || usage; build_timeout=$2; shift ;;
    --list) list=1 ;;
    --again) again=1 ;;
    -v) verbose=1 ;;
    -h|--help) usage 0 ;;
    --) shift; paths+=("$@"); break ;;
    -*) echo "mutate: unknown option $1" >&2; usage ;;
    *) [ -z "$base" ] || die "one BASE only (paths go after --)"; base=$1 ;;
  esac
  shift
done
for n in "$jobs" "$max" "$seed" "$build_timeout" ${timeout:+"$timeout"}; do
  [[ $n =~ ^[0-9]+$ ]] || die "not a count: $n"
done
[ "$jobs" -ge 1 ] || die "-j takes 1 or more"
bjobs=${bjobs:-$jobs}
[[ $bjobs =~ ^[1-9][0-9]*$ ]] || die "--build-jobs takes 1 or more"

top=$(git -C "${tree:-.}" rev-parse --show-toplevel 2>/dev/null) || die "${tree:-.} is not in a git checkout"
cd "$top" || die "cannot enter $top"
gitdir=$(git rev-parse --absolute-git-dir) || die "no git folder for $top"
build=$top/build/dev
state=$gitdir/kestrel-mutate
mkdir -p "$state" || die "cannot write $state"

# One run at a time on a checkout; a run killed outright left its slip's file copy here.
exec 9>"$state/lock"
flock -n 9 || die "another mutate run is at work on $top"
if [ -f "$state/current" ]; then
  left=$(cat "$state/current")
  if [ -f "$state/current.pristine" ] && [ -f "$state/current.mutant" ] &&
     cmp -s "$top/$left" "$state/current.mutant"; then
    cat "$state/current.pristine" > "$top/$left" || die "cannot restore $left"
    say "restored $left, which a run stopped outright had left with a slip in it"
  fi
  rm -f "$state/current" "$state/current.pristine" "$state/current.mutant"
fi

if [ -z "$base" ]; then
  base=$(git merge-base HEAD origin/main 2>/dev/null) || base=$(git merge-base HEAD main 2>/dev/null) || base=HEAD~1
  # On main itself the merge base is HEAD: measure the last commit.
  [ "$(git rev-parse "$base")" = "$(git rev-parse HEAD)" ] && base=HEAD~1
fi
git rev-parse --verify -q "$base^{commit}" >/dev/null || die "no commit $base to compare with"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-mutate.XXXXXX") || die "no temporary folder"
current="" child=""
restore() {
  if [ -n "$current" ]; then
    cat "$state/current.pristine" > "$top/$current" || { echo "mutate: could not restore $current from $state/current.pristine" >&2; return 1; }
    rm -f "$state/current" "$state/current.pristine" "$state/current.mutant"
    current=""
  fi
}
cleanup() {
  trap '' INT TERM HUP
  if [ -n "$child" ]; then kill -TERM -- "-$child" 2>/dev/null || kill -TERM "$child" 2>/dev/null; wait "$child" 2>/dev/null; fi
  restore
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo; say "stopped; the file is restored"; exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# limited SECS LOG CMD...: runs CMD under a time limit in its own process group (timeout makes
# one), waiting so that a signal to this script is acted on at once; 124 when over the limit.
limited() {
  local secs=$1 log=$2 rc
  shift 2
  timeout -k 10 "$secs" "$@" >"$log" 2>&1 </dev/null 9>&- &
  child=$!
  wait "$child"
  rc=$?
  child=""
  return $rc
}

if [ $again -eq 1 ]; then
  [ -s "$state/survivors" ] || die "no survivors of an earlier run are kept for $top"
  : > "$work/sample"
  while IFS=$'\x1f' read -r f l c n new what line; do
    if [ -f "$f" ] && [ "$(sed -n "${l}p" "$f")" = "$line" ]; then
      printf '%s\x1f%s\x1f%s\x1f%s\x1f%s\x1f%s\n' "$f" "$l" "$c" "$n" "$new" "$what" >> "$work/sample"
    else
      say "left out $f:$l: $what (the line has changed since)"
    fi
  done < "$state/survivors"
  count=$(wc -l < "$work/sample")
  say "planting again the $count slips that survived the last run"
else
# The files and lines changed since BASE, code only.
is_code() {
  case $1 in
    *.cpp|*.cc|*.h|*.hpp) ;;
    *) return 1 ;;
  esac
  case /$1 in
    */tests/*|*/test_support/*|*/fuzz/*|*/bench/*|*_test.cpp|*_tests.cpp) return 1 ;;
  esac
  return 0
}
spec=(-- "${paths[@]+"${paths[@]}"}")
[ ${#paths[@]} -gt 0 ] || spec=(--)
{
  git diff -U0 --no-color --no-ext-diff --diff-filter=d "$base" "${spec[@]}" |
    awk '/^\+\+\+ b\//{f=substr($0,7)} /^@@ /{split($3,a,","); n=(a[2]==""?1:a[2]); s=substr(a[1],2); for(i=0;i<n;i++) print f "\t" s+i}'
  git ls-files --others --exclude-standard "${spec[@]}" | while IFS= read -r f; do
    [ -f "$f" ] && awk -v f="$f" '{print f "\t" NR}' "$f"
  done
} > "$work/lines.raw"
: > "$work/lines"
while IFS=$'\t' read -r f l; do
  is_code "$f" && [ -f "$f" ] && printf '%s\t%s\n' "$f" "$l" >> "$work/lines"
done < "$work/lines.raw"
[ -s "$work/lines" ] || { say "no C++ code changed since $(git rev-parse --short "$base")${paths[*]:+ under ${paths[*]}}"; exit 0; }

# The slips: every one that the changed lines allow, then a sample by the seed.
python3 - "$work/lines" "$max" "$seed" > "$work/mutants" <<'PY' || die "could not list the slips"
import random, re, sys
lines_file, max_n, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
wanted = {}
for row in open(lines_file, encoding="utf-8"):
    f, l = row.rstrip("\n").split("\t")
    wanted.setdefault(f, set()).add(int(l))

def mask(text):
    """The text with comments, string and character literals blanked (newlines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append("\x01" * (j - i)); i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else "\x01" for ch in text[i:j])); i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i-1].isalnum() or text[i-1] == "_")):
            k = text.find("(", i + 2)
            delim = text[i+2:k]
            j = text.find(")" + delim + '"', k)
            j = n if j < 0 or k < 0 else j + len(delim) + 2
            out.append("".join(ch if ch == "\n" else "\x01" for ch in text[i:j])); i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i-1].isalnum():   # a digit separator: 1'000
                out.append(c); i += 1; continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + "\x01" * (j - i - 2) + c if j - i >= 2 else c); i = j
        else:
            out.append(c); i += 1
    return "".join(out)

SWAP = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==", "&&": "||", "||": "&&"}
mutants = []
def add(f, ln, col, old, new, what):
    mutants.append((f, ln, col, len(old), new, what))

for f in sorted(wanted):
    text = open(f, encoding="utf-8", errors="surrogateescape").read()
    orig = text.split("\n")
    masked = mask(text).split("\n")
    for ln in sorted(wanted[f]):
        if ln < 1 or ln > len(orig):
            continue
        o, m = orig[ln - 1], masked[ln - 1]
        s = m.strip()
        if not s or s.startswith("#") or s.startswith("static_assert") or s.startswith("\x01"):
            continue
        for x in re.finditer(r"(?<= )(<=|>=|<|>|==|!=|&&|\|\|)(?= )", m):
            add(f, ln, x.start(), x.group(1), SWAP[x.group(1)], f"'{x.group(1)}' made '{SWAP[x.group(1)]}'")
        for x in re.finditer(r"(?<= )([+-]) (\d+)\b(?![.\w'])", m):
            new = "-" if x.group(1) == "+" else "+"
            add(f, ln, x.start(), x.group(1), new, f"'{x.group(1)} {x.group(2)}' made '{new} {x.group(2)}'")
        for x in re.finditer(r"!(?!=)", m):
            add(f, ln, x.start(), "!", "", "'!' dropped")
        for x in re.finditer(r"\b(true|false)\b", m):
            new = "false" if x.group(1) == "true" else "true"
            add(f, ln, x.start(), x.group(1), new, f"'{x.group(1)}' made '{new}'")
        for x in re.finditer(r"(?<![\w.'])(\d+)(?![.\w'])", m):
            lit = x.group(1)
            if len(lit) > 1 and lit.startswith("0"):   # octal, as in a file mode
                new = "0" + format(int(lit, 8) + 1, "o")
            else:
                new = str(int(lit) + 1)
            add(f, ln, x.start(), x.group(1), new, f"constant {x.group(1)} made {new}")
        # A check dropped: an if's condition, on one line, made false.
        x = re.match(r"\s*(?:\}\s*else\s+)?if (?:constexpr )?\(", m)
        if x:
            depth, j = 1, x.end()
            while j < len(m) and depth:
                depth += {"(": 1, ")": -1}.get(m[j], 0)
                j += 1
            if depth == 0:
                add(f, ln, x.end(), o[x.end():j - 1], "false", "check dropped: if (false)")
        # A statement dropped: a call standing alone, or a return, break or continue that ends
        # an if's block early.
        prev = next((masked[k].strip() for k in range(ln - 2, -1, -1) if masked[k].strip()), "")
        jump = re.match(r"(return\b.*|break|continue);$", s)
        opened = re.match(r"(\}\s*else\s+)?if \(.*\)\s*\{$", prev) or re.match(r"\}\s*else\s*\{$", prev)
        call = re.match(r"[A-Za-z_][\w:]*(\s*(\.|->)\s*[A-Za-z_]\w*|\[[^\]]*\])*\s*\(.*\);$", s)
        keyword = re.match(r"(return|delete|throw|co_\w+|case|goto|if|else|for|while|switch|do|sizeof|alignof|decltype)\b", s)
        if (jump and opened) or (call and not keyword):
            lead = len(o) - len(o.lstrip())
            add(f, ln, lead, o[lead:], "", "statement dropped: " + o[lead:].strip()[:60])

rng = random.Random(seed)
order = list(range(len(mutants)))
rng.shuffle(order)
if max_n:
    order = sorted(order[:max_n])
print(len(mutants))
for k in order:
    f, ln, col, length, new, what = mutants[k]
    print("\x1f".join((f, str(ln), str(col), str(length), new, what)))
PY
total=$(head -1 "$work/mutants")
tail -n +2 "$work/mutants" > "$work/sample"
count=$(wc -l < "$work/sample")
nfiles=$(cut -f1 "$work/lines" | sort -u | wc -l)
say "$(wc -l < "$work/lines") changed lines in $nfiles files since $(git rev-parse --short "$base"); $total possible slips, planting $count (seed $seed)"
fi

# plant FILE LINE COL LEN NEW: writes the pristine copy with the slip into the tree.
plant() {
  python3 - "$state/current.pristine" "$top/$1" "$2" "$3" "$4" "$5" <<'PY'
import sys
src, dst, ln, col, length, new = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
raw = open(src, "rb").read().decode("utf-8", "surrogateescape")
lines = raw.split("\n")
o = lines[ln - 1]
lines[ln - 1] = o[:col] + new + o[col + length:]
open(dst, "wb").write("\n".join(lines).encode("utf-8", "surrogateescape"))
PY
}
shown() {  # shown FILE LINE COL LEN NEW: the line as the slip left it, trimmed
  sed -n "$2p" "$state/current.pristine" | python3 -c '
import sys
o = sys.stdin.read().rstrip("\n"); col, n, new = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
print((o[:col] + new + o[col + n:]).strip()[:120])' "$3" "$4" "$5"
}

if [ $list -eq 1 ]; then
  while IFS=$'\x1f' read -r f l c n new what; do
    cp "$f" "$state/current.pristine"
    printf '%s:%s: %s   | %s\n' "$f" "$l" "$what" "$(shown "$f" "$l" "$c" "$n" "$new")"
  done < "$work/sample"
  rm -f "$state/current.pristine"
  exit 0
fi

ctest_args=(--test-dir "$build" -j "$jobs" --no-tests=error --stop-on-failure)
[ -n "$regex" ] && ctest_args+=(-R "$regex")
[ -n "$exclude" ] && ctest_args+=(-E "$exclude")

# The build and the tests as they are, first: the slips' builds are then incremental, and a
# test that fails without a slip would make every slip look caught.
if [ ! -f "$build/CMakeCache.txt" ]; then
  say "configuring the dev preset in $build"
  cmake --preset dev > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; die "configuring the dev preset failed"; }
fi
say "building $build and running the tests${regex:+ matching $regex} without a slip"
limited "$build_timeout" "$work/build.log" cmake --build "$build" -j "$bjobs" || { tail -30 "$work/build.log"; die "the build fails without a slip"; }
start=$(date +%s)
limited 7200 "$work/base.log" ctest "${ctest_args[@]}" || { tail -30 "$work/base.log"; die "the tests fail without a slip: fix that first"; }
took=$(( $(date +%s) - start ))
ran=$(grep -Eo '[0-9]+ tests? passed|tests passed, [0-9]+ tests failed out of [0-9]+' "$work/base.log" | tail -1)
[ -n "$timeout" ] || timeout=$(( 3 * took + 30 ))
say "the tests take ${took}s (${ran:-?}); each slip's run is stopped after ${timeout}s"

caught=0 survived=0 timedout=0 notbuilt=0 i=0
: > "$work/survivors"
survivors=()
while IFS=$'\x1f' read -r f l c n new what <&3; do
  i=$((i + 1))
  cp "$f" "$state/current.pristine" || die "cannot copy $f"
  printf '%s\n' "$f" > "$state/current"
  current=$f
  plant "$f" "$l" "$c" "$n" "$new" || die "could not plant in $f"
  cp "$f" "$state/current.mutant"
  where="$f:$l: $what"
  if ! limited "$build_timeout" "$work/m.build.log" cmake --build "$build" -j "$bjobs"; then
    notbuilt=$((notbuilt + 1)); verdict="did not build"
  else
    limited "$timeout" "$work/m.test.log" ctest "${ctest_args[@]}"
    rc=$?
    if [ $rc -eq 0 ]; then
      survived=$((survived + 1)); verdict=SURVIVED
      survivors+=("$where   | $(shown "$f" "$l" "$c" "$n" "$new")")
      printf '%s\x1f%s\x1f%s\x1f%s\x1f%s\x1f%s\x1f%s\n' "$f" "$l" "$c" "$n" "$new" "$what" \
        "$(sed -n "${l}p" "$state/current.pristine")" >> "$work/survivors"
    elif [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
      timedout=$((timedout + 1)); verdict="timed out"
    else
      # The tests that failed (not those --stop-on-failure left unrun), run once more with the
      # slip still in: a test that passes then failed by chance (a flaky one, or one starved of
      # time by a busy machine). Then the whole run again, for the tests the first one left
      # unrun; when that passes too the slip counts as survived.
      by=$(sed -n 's/^.* Test *#[0-9]*: \([^ ]*\) .*\*\*\*\(Failed\|Timeout\|Exception\).*$/\1/p' "$work/m.test.log" | tr '\n' ' ')
      if limited "$timeout" "$work/m.again.log" ctest --test-dir "$build" --rerun-failed -j "$jobs" &&
         limited "$timeout" "$work/m.again.log" ctest "${ctest_args[@]}"; then
        survived=$((survived + 1)); verdict="SURVIVED (${by:-a test} failed once, then passed)"
        survivors+=("$where   | $(shown "$f" "$l" "$c" "$n" "$new")   (flaky: ${by:-?})")
        printf '%s\x1f%s\x1f%s\x1f%s\x1f%s\x1f%s\x1f%s\n' "$f" "$l" "$c" "$n" "$new" "$what" \
          "$(sed -n "${l}p" "$state/current.pristine")" >> "$work/survivors"
      else
        caught=$((caught + 1)); verdict=caught
        [ $verbose -eq 0 ] || verdict="caught by ${by:-?}"
      fi
    fi
  fi
  restore || exit 2
  printf '[%d/%d] %s: %s\n' "$i" "$count" "$where" "$verdict"
done 3< "$work/sample"

# The survivors of a whole run, for --again.
cp "$work/survivors" "$state/survivors"
# Leave the build as the sources are.
limited "$build_timeout" "$work/build.log" cmake --build "$build" -j "$bjobs" ||
  say "the last rebuild without a slip failed: see cmake --build $build"

if [ ${#survivors[@]} -gt 0 ]; then
  echo
  say "no test caught these slips:"
  printf '%s\n' "${survivors[@]}"
fi
echo
say "planted $count, caught $caught, survived $survived (timed out $timedout, did not build $notbuilt)"
[ "$survived" -eq 0 ]
