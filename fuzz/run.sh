#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs each for SECONDS seconds, seeded with the
# shared corpus's archives of its format and archives the installed archivers make (the terminal
# decoders with key names, characters and mouse reports written out here, the names target with
# the host names of the tests). Exits
# non-zero on a crash, leak, timeout or out-of-memory, naming the target, the kind of failure
# and the input that caused it.
#   fuzz/run.sh [SECONDS]        (default 20)
set -uo pipefail
seconds=${1:-20}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top" || exit 1
# A step that prepares the run and fails (a seed not made, a file not read) ends the run: fuzzing
# on without it would pass while trying less than it says.
die() { echo "fuzz: $*" >&2; exit 1; }

cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j "$(nproc)" || exit 1
build=$top/build/fuzz
targets=$(cat "$build/fuzz_targets.txt") || exit 1
[ -n "$targets" ] || { echo "fuzz: no targets were built"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-fuzz.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
# The archive corpus the fuzz build was configured with (KESTREL_ARCHIVE_CORPUS; empty: none).
corpus=$(sed -n 's/^KESTREL_ARCHIVE_CORPUS:PATH=//p' "$build/CMakeCache.txt")
keep=${KESTREL_FUZZ_ARTIFACTS:-$top/build/fuzz/artifacts}
mkdir -p "$keep" || exit 1

# The format a file holds, from its first bytes, or from its name where the start says little.
format_of() {
  local f=$1 magic
  magic=$(od -An -tx1 -N8 "$f" | tr -d ' \n') || return 1
  case $magic in
    60ea*) echo arj; return ;;
    504b0304*|504b0506*|504b0708*) echo zip; return ;;
    377abcaf271c*) echo sevenzip; return ;;
    526172211a07*) echo rar; return ;;
    1f8b*|425a68*|fd377a585a00*|1f9d*) echo tar; return ;;
    1a0[1-9]*|1a0a*|1a0b*) echo arc; return ;;
    5a4f4f20*) echo zoo; return ;;
    ????2d6c68*|????2d6c7a*) echo lzh; return ;;
    4d534346*|213c617263683e0a*|303730373031*|303730373037*|78617221*|edabeedb*) echo other; return ;;
  esac
  case $f in
    *.arj) echo arj ;; *.lzh|*.lha) echo lzh ;; *.arc|*.pak) echo arc ;; *.zoo) echo zoo ;;
    *.zip|*_sfx) echo zip ;; *.7z) echo sevenzip ;; *.rar) echo rar ;;
    *.tar|*.tgz|*.txz|*.tar.*|*.gz|*.bz2|*.xz|*.Z) echo tar ;;
    *.cab|*.iso|*.cpio|*.a|*.deb|*.xar|*.rpm) echo other ;;
  esac
}

seed() {  # seed FORMAT FILE
  mkdir -p "$work/seeds/$1" && cp "$2" "$work/seeds/$1/$(basename "$2")" || die "could not seed $1 with $2"
}

if [ -d "$corpus" ]; then
  find "$corpus" -type f ! -name '*.md' ! -name '*.tsv' ! -name '*.txt' -print0 >"$work/corpus.list" ||
    die "could not list the corpus $corpus"
  while IFS= read -r -d '' f; do
    fmt=$(format_of "$f") || die "could not read $f"
    [ -z "$fmt" ] || seed "$fmt" "$f"
  done <"$work/corpus.list"
fi

# Small archives from the installed tools, so each format has seeds even without the corpus.
made=$work/made
mkdir -p "$made/in/SUB" || exit 1
printf 'Line one\r\nLine two\r\n' > "$made/in/README.TXT"
: > "$made/in/EMPTY.DAT"
printf '%3000s' '' | tr ' ' 'x' > "$made/in/SUB/DATA.BIN" || die "could not write the seed files"
# Each archiver that is installed must make its archive (a seed left out silently would leave
# its format unseeded).
(
  set -e
  cd "$made/in"
  command -v arj >/dev/null && arj a -y -r ../t.arj README.TXT EMPTY.DAT SUB >/dev/null 2>&1
  command -v arc >/dev/null && arc a ../t.arc README.TXT EMPTY.DAT >/dev/null 2>&1
  command -v zip >/dev/null && zip -q -r ../t.zip README.TXT EMPTY.DAT SUB
  command -v 7z >/dev/null && 7z a ../t.7z README.TXT EMPTY.DAT SUB >/dev/null 2>&1
  tar -czf ../t.tar.gz README.TXT EMPTY.DAT SUB 2>/dev/null
  command -v gcab >/dev/null && gcab -c -z ../t.cab README.TXT SUB/DATA.BIN >/dev/null 2>&1
  command -v cpio >/dev/null && find . -mindepth 1 | cpio -o -H newc --quiet > ../t.cpio 2>/dev/null
  command -v ar >/dev/null && ar rcU ../t.a README.TXT SUB/DATA.BIN 2>/dev/null
  command -v bsdtar >/dev/null && bsdtar --format=xar -cf ../t.xar README.TXT SUB 2>/dev/null
  true
)
[ $? -eq 0 ] || die "an installed archiver could not make its seed archive"
for f in "$made"/t.*; do
  [ -f "$f" ] || continue
  fmt=$(format_of "$f") && [ -n "$fmt" ] || die "no format found for the seed $f"
  seed "$fmt" "$f"
done
# ZOO has no archiver in Debian: two members (one with a long name and a directory), written
# out byte by byte.
mkdir -p "$work/seeds/zoo"
{
  printf '\x5a\x4f\x4f\x20\x32\x2e\x31\x30\x20\x41\x72\x63\x68\x69\x76\x65\x2e\x1a\x00\x00\xdc\xa7\xc4\xfd'
  printf '\x2a\x00\x00\x00\xd6\xff\xff\xff\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\xdc\xa7\xc4\xfd\x02\x00'
  printf '\x88\x00\x00\x00\x83\x00\x00\x00\x43\x2a\xa3\x20\x34\x12\x05\x00\x00\x00\x05\x00\x00\x00\x02\x01'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x41\x2e\x54\x58\x54\x00\x00\x00\x00\x00\x00\x00\x00\x21\x00\x7f'
  printf '\x00\x00\x0e\x08\x6c\x6f\x6e\x67\x6e\x61\x6d\x65\x2e\x74\x65\x78\x74\x00\x64\x69\x72\x2f\x73\x75'
  printf '\x62\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x68\x65\x6c\x6c\x6f\xdc\xa7\xc4\xfd\x02\x00\xce\x00'
  printf '\x00\x00\xcb\x00\x00\x00\x43\x2a\xa3\x20\xef\xbe\x03\x00\x00\x00\x03\x00\x00\x00\x02\x01\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x42\x2e\x54\x58\x54\x00\x00\x00\x00\x00\x00\x00\x00\x0b\x00\x7f\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x61\x62\x63\xdc\xa7\xc4\xfd\x02\x00\x00\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
} > "$work/seeds/zoo/crafted.zoo"

# A 7z whose packed header states 134,217,728 members, and the inputs found before.
mkdir -p "$work/seeds/sevenzip"
python3 "$top/services/archive/tests/hostile_7z.py" "$work/seeds/sevenzip/hostile.7z" || die "could not make the hostile 7z seed"
regressions=$top/services/archive/tests/fuzz_regressions

# The terminal decoders, kept apart from the archives the listing step reads: key capability
# names and typed characters; mouse reports in both forms behind a terminal size (rows, columns).
terminal=$work/terminal-seeds
mkdir -p "$terminal/terminal_keys" "$terminal/terminal_mouse"
for cap in kcuu1 kf28 kf63 kDN5 kRIT3 kcbt; do printf '%s' "$cap" > "$terminal/terminal_keys/$cap"; done
printf 'a\x1bZ9\x7f\x01\x0d\xe9\x00\x00\x00' > "$terminal/terminal_keys/typed"
printf '\x32\x64\x1b[<0;41;13M\x1b[<32;42;13M\x1b[<0;200;1m\x1b[<65;41;13M' > "$terminal/terminal_mouse/sgr"
printf '\x19\x50\x1b[M!!!\x1b[M#!!\x1b[Ma!!\xff\x10\x10\x1b[<2;1;1m' > "$terminal/terminal_mouse/legacy"
# The names: the host names the tests name files with (~N tags, case twins, characters code page
# 437 lacks, no UTF-8, blanks and dots at the ends) as typed paths, masks and lists of one folder.
mkdir -p "$terminal/names" || exit 1
n=0
for typed in README.TXT readme.txt README~1.TXT twin~1.txt 'TWIN.TXT/twin.txt' $'\xc3\x9f.txt' $'\xce\xb2.txt' \
  $'\xe2\x82\xac.txt' $'x\xe2\x82\xac.txt' $'\xc3\xa4\xc3\xb6\xc3\xbc.txt' $'\xe4\xb8\xad.txt' 'X.TXT ' ' LEAD.TXT' \
  'LEAD~1.*' X. '*.*' '*.TXT' 'SUB\*.TXT' 'sub/b.txt' '..\A.*' 'C:\TMP\..\X~1' 'D:\X' $'\xff\xfe.bin' \
  $'\xd0\x94\xd0\xbe\xd0\xba/x.txt' 'a*b.txt' 'q?.txt' 'c:d'; do
  n=$((n + 1))
  printf '%s' "$typed" > "$terminal/names/seed$n" || die "could not write the names seeds"
done
printf 'README.TXT\0readme.txt\0Readme.txt\0 LEAD.TXT\0X.\0X' > "$terminal/names/folder"

status=0
for target in $targets; do
  name=${target#fuzz_}
  fmt=$name
  # The listing step reads every format: it is seeded with all of them, and its memory limit
  # leaves room for a 7z header of the largest size read (256 MiB) beside the listing's budget.
  seeds=$work/seeds/$fmt rss=512 kept=$regressions
  if [ "$name" = listing_step ]; then seeds=$work/seeds rss=1024; fi
  case $name in
    terminal_*) seeds=$terminal/$name kept=$top/platform/forms/tests/fuzz_regressions ;;
    names) seeds=$terminal/names kept=$top/services/tests/fuzz_regressions ;;
  esac
  # libarchive sizes its read-ahead buffer by what a header asks for (a cpio name of 2.7 GB,
  # say) before it finds that the file holds less. On a machine with a memory limit such a
  # request simply fails and the listing ends there; the targets that reach libarchive are run
  # the same way: a single request past the limit gets nothing (ENOMEM, std::bad_alloc), and
  # the resident size is what is watched.
  malloc=$rss asan=${ASAN_OPTIONS:-}
  case $name in
    tar|other|listing_step) malloc=16384 asan="${asan:+$asan:}allocator_may_return_null=1:max_allocation_size_mb=$rss" ;;
  esac
  mkdir -p "$work/corpus/$name" "$seeds" "$work/art/$name"
  extra=()
  [ -d "$kept" ] && extra=("$kept")
  log=$work/$name.log
  # The names target makes its folder of awkward names here.
  mkdir -p "$work/tmp/$name" || exit 1
  TMPDIR=$work/tmp/$name ASAN_OPTIONS=$asan "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb="$rss" \
    -malloc_limit_mb="$malloc" -timeout=5 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$work/art/$name/" \
    "$work/corpus/$name" "$seeds" "${extra[@]}" >"$log" 2>&1
  rc=$?
  execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1)
  if [ $rc -eq 0 ]; then
    echo "fuzz $name: ok, ${execs:-?} runs in ${seconds}s"
    continue
  fi
  status=1
  kind="failure (exit $rc)"
  if grep -q 'ERROR: libFuzzer: timeout' "$log"; then kind=timeout
  elif grep -q 'ERROR: libFuzzer: out-of-memory\|malloc(.*) exceeds' "$log"; then kind=out-of-memory
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then kind=leak
  elif grep -q 'ERROR: AddressSanitizer\|runtime error:\|ERROR: libFuzzer: deadly signal' "$log"; then kind=crash
  fi
  echo "fuzz $name: $kind"
  grep -E 'ERROR|runtime error|SUMMARY|#[0-9]+ 0x' "$log" | head -20
  for a in "$work/art/$name"/*; do
    [ -f "$a" ] || continue
    cp "$a" "$keep/$name-$(basename "$a")" || { echo "  could not keep $a in $keep"; continue; }
    echo "  input kept as $keep/$name-$(basename "$a") ($(stat -c %s "$a") bytes)"
  done
  case $name in
    terminal_*) echo "  with its fix, add the input to platform/forms/tests/fuzz_regressions/ and a test that replays it" ;;
    names) echo "  with its fix, add the input to services/tests/fuzz_regressions/ (NamesFuzzRegressions replays it)" ;;
    *) echo "  with its fix, add the input to services/archive/tests/fuzz_regressions/ (HostileListings replays it)" ;;
  esac
done
exit $status
