#!/usr/bin/env bash
# Installs the build tree into a scratch prefix (cmake --install), then builds and runs a small
# client of libkestrun.so against that tree twice: through find_package(kestrun) and through
# pkg-config, and a client that holds the library to its header's promises (client/promises.cpp). Also checks that each installed header compiles alone, what the installed library
# exports, that each installed program and the library take the platform code from the one
# private shared library, and that every installed manual page renders. Each client is checked to
# load this tree's library, so the test holds beside the suite's installed packages too.
# usage: installed_client_test.sh <build tree> <source folder of the client> [sanitizer flags]
set -euo pipefail
build=$1
client_src=$2
san_flags=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package test of another build tree on this machine may install and purge the suite's
# packages while this runs, which changes what the loader finds: wait while it does (it holds
# this lock, and says so when it runs this test itself).
if [ -z "${KESTREL_INSTALL_LOCK_HELD:-}" ] && [ -w /run/lock ]; then
  exec 9>>/run/lock/kestrel-debian-install-test.lock
  flock -s -w 600 9 || fail "the package test of another build tree holds the install lock"
fi

# The tree is moved after it is installed: kestrun.pc and the CMake package find the prefix from
# where they lie.
cmake --install "$build" --prefix "$scratch/installed" >/dev/null
mv "$scratch/installed" "$prefix"
lib=$(dirname "$(find "$prefix" -name 'libkestrun.so.1' -print -quit)")
[ -n "$lib" ] && [ -f "$lib/libkestrun.so.1" ] || fail "libkestrun.so.1 not installed"
# The headers in a folder of their own; the private platform library in one of its own below the
# library folder, found through the run path of the programs and of libkestrun.so.
for header in kestrun.h kestrun_error.h; do
  [ -f "$prefix/include/kestrun/$header" ] || fail "include/kestrun/$header not installed"
  [ ! -e "$prefix/include/$header" ] || fail "$header installed loose in include/"
done
[ -f "$lib/kestrun/libkestrun-platform.so.1" ] || fail "libkestrun-platform.so.1 not installed in $lib/kestrun"
[ ! -e "$lib/libkestrun-platform.so.1" ] || fail "libkestrun-platform.so.1 installed in the public library folder"

soname=$(readelf -d "$lib/libkestrun.so.1" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = libkestrun.so.1 ] || fail "SONAME is '$soname'"
others=$(nm -DC --defined-only "$lib/libkestrun.so.1" | grep -v ' kestrun::' || true)
# (beside the names of the version nodes that hold them)
others=$(grep -vxE '[0-9a-f]* A KESTRUN_1(\.1)?' <<<"$others" || true)
[ -z "$others" ] || fail "libkestrun.so exports more than kestrun:: services:"$'\n'"$others"
# One copy of the platform code per process: the library holds no platform state of its own,
# the programs no platform code, and all of them load the private platform library.
symbols=$(nm -C --defined-only "$lib/libkestrun.so.1")  # whole, before grep -q stops reading
if grep -qE '^[0-9a-f]+ [BbDd] platform::' <<<"$symbols"; then
  fail "libkestrun.so holds platform data of its own"
fi
for f in "$lib/libkestrun.so.1" "$prefix"/bin/{hexcraft,kestrel,clockset,tailwipe}; do
  dynamic=$(readelf -d "$f")  # whole, before grep -q stops reading
  grep -q 'NEEDED.*\[libkestrun-platform\.so\.1\]' <<<"$dynamic" || fail "$f does not load libkestrun-platform.so.1"
done
for p in hexcraft kestrel clockset tailwipe; do
  symbols=$(nm -C --defined-only "$prefix/bin/$p")
  if grep -qE '^[0-9a-f]+ [TBD] platform::' <<<"$symbols"; then
    fail "$p holds a copy of the platform code"
  fi
done

# Each installed header compiles alone, as a client's first include, warning-free through -I (as
# pkg-config gives it) with either compiler, from C++14 (clang 14's default) on.
echo "== the installed headers, each alone"
compilers=()
seen=" "
for cxx in "${CXX:-c++}" g++ clang++; do
  path=$(command -v "$cxx") || continue
  real=$(realpath "$path")
  [[ "$seen" == *" $real "* ]] || compilers+=("$path")
  seen+="$real "
done
for header in kestrun.h kestrun_error.h; do
  printf '#include <%s>\n' "$header" >"$scratch/only_$header.cpp"
  for cxx in "${compilers[@]}"; do
    for std in c++14 c++17 c++20; do
      "$cxx" -std=$std -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$prefix/include/kestrun" \
        "$scratch/only_$header.cpp" 2>"$scratch/compile.err" ||
        fail "$header alone does not compile with $cxx -std=$std:"$'\n'"$(cat "$scratch/compile.err")"
    done
  done
done
echo "compiled with ${compilers[*]}"

missing=$scratch/no-such-file
# The libkestrun.so.1 a client loads, as the loader resolves it ("not found" when none), and the
# check that it is this tree's: a system with the suite's packages installed has another one,
# which a client that does not find this tree's would load silently.
# usage: loaded_by [env's settings...] CLIENT
loaded_by() {
  env "${@:1:$#-1}" LD_TRACE_LOADED_OBJECTS=1 "${!#}" | sed -n 's/^[[:space:]]*libkestrun\.so\.1 => \([^ ]*\).*/\1/p'
}
uses_tree() {
  local from
  from=$(loaded_by "$@")
  [ "$(realpath -q "$from")" = "$(realpath "$lib/libkestrun.so.1")" ] || fail "$* loads libkestrun.so.1 from '$from'"
}
installed_elsewhere=$(ldconfig -p | sed -n 's/^[[:space:]]*libkestrun\.so\.1 (.*=> //p' | head -n1)
echo "== find_package(kestrun)"
cmake -S "$client_src" -B "$scratch/cmake-client" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$san_flags" -DCMAKE_EXE_LINKER_FLAGS="$san_flags" >/dev/null
cmake --build "$scratch/cmake-client" >/dev/null
uses_tree "$scratch/cmake-client/kestrun_client"
"$scratch/cmake-client/kestrun_client" "$missing"

echo "== pkg-config kestrun"
pc_dir=$lib/pkgconfig
[ -f "$pc_dir/kestrun.pc" ] || fail "kestrun.pc not installed"
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs kestrun)
# shellcheck disable=SC2086
${CXX:-c++} -std=c++20 $san_flags "$client_src/main.cpp" $flags -o "$scratch/pc-client"
uses_tree LD_LIBRARY_PATH="$lib" "$scratch/pc-client"
LD_LIBRARY_PATH=$lib "$scratch/pc-client" "$missing"
# Outside the loader's folders the client needs a run path (or LD_LIBRARY_PATH) to find the
# library, as the README says: without, it does not find this tree's; linked with the libdir
# pkg-config names as run path, it does. libkestrun.so then finds the private library itself.
if [ -n "$installed_elsewhere" ]; then
  # The loader's cache has one (the suite's packages are installed): the client loads that one.
  from=$(loaded_by -u LD_LIBRARY_PATH "$scratch/pc-client")
  [ "$(realpath -q "$from")" = "$(realpath "$installed_elsewhere")" ] ||
    fail "a client without a run path loads libkestrun.so.1 from '$from', not the system's $installed_elsewhere"
  echo "(a client without a run path loads the system's $installed_elsewhere)"
else
  if out=$(env -u LD_LIBRARY_PATH "$scratch/pc-client" "$missing" 2>&1); then
    fail "a client without a run path found libkestrun.so.1 outside the loader's folders"
  fi
  grep -qF 'libkestrun.so.1: cannot open shared object file' <<<"$out" || fail "the client without a run path said: $out"
fi
pc_libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir kestrun)
# shellcheck disable=SC2086
${CXX:-c++} -std=c++20 $san_flags "$client_src/main.cpp" $flags -Wl,-rpath,"$pc_libdir" -o "$scratch/rpath-client"
uses_tree -u LD_LIBRARY_PATH "$scratch/rpath-client"
env -u LD_LIBRARY_PATH "$scratch/rpath-client" "$missing"

# What the header promises, held to by a client built against the installed header (with the
# sanitizers in their build, which also finds memory left behind): see client/promises.cpp.
echo "== the library's promises"
data=$scratch/promises
mkdir -p "$data/in" "$data/caf"$'\xc3\xa9'
printf 'one\n' >"$data/in/ONE.TXT"
printf 'two\n' >"$data/in/TWO.TXT"
printf 'accented\n' >"$data/caf"$'\xc3\xa9'"/NOTE.TXT"
(cd "$data/in" && zip -q -X ../two.zip ONE.TXT TWO.TXT)
# A gzip of 128 members of 64 MiB of zeros each: its sizes are counted by unpacking it, which
# takes about half a second or more, well over the tenth after which the progress function is
# first called.
head -c $((64 << 20)) /dev/zero | gzip -1 >"$data/one.gz"
for _ in $(seq 128); do cat "$data/one.gz"; done >"$data/slow.gz"
# shellcheck disable=SC2086
${CXX:-c++} -std=c++20 -pthread $san_flags "$client_src/promises.cpp" $flags -Wl,-rpath,"$lib" -o "$scratch/promises-client"
"$scratch/promises-client" "$data/two.zip" "$data/slow.gz" "$data/caf"$'\xc3\xa9'"/NOTE.TXT"
# C++ only, of libstdc++'s current string ABI: a client built with the old one does not link.
# shellcheck disable=SC2086
if ${CXX:-c++} -std=c++20 -D_GLIBCXX_USE_CXX11_ABI=0 "$client_src/main.cpp" $flags -o "$scratch/old-abi" \
  2>"$scratch/old-abi.err"; then
  fail "a client built with the old std::string ABI linked against libkestrun.so"
fi
grep -q "undefined reference to .kestrun::" "$scratch/old-abi.err" ||
  fail "the old-ABI client failed for another reason: $(head -n 5 "$scratch/old-abi.err")"

echo "== manual pages"
for page in man1/hexcraft.1 man1/kestrel.1 man1/clockset.1 man1/tailwipe.1 man3/kestrun.3; do
  file=$prefix/share/man/$page.gz
  [ -f "$file" ] || fail "$page not installed"
  text=$(MANWIDTH=80 man -l "$file" 2>&1) || fail "man -l $page failed"
  for heading in NAME SYNOPSIS DESCRIPTION; do
    grep -q "^$heading" <<<"$text" || fail "$page has no $heading"
  done
done
echo "all checks passed"
