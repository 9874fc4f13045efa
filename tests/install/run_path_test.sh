#!/usr/bin/env bash
# The programs and libraries, in the build tree and as installed, look for their libraries only
# beside themselves (and in the prefix's library folder): an empty run-path entry would have
# the loader search the current directory, so a program started in a folder holding a file
# named like one of its libraries would load that file.
#
# usage: run_path_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-runpath.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

checked=0
for f in "$build"/bin/* "$scratch"/prefix/bin/* "$scratch"/prefix/lib/*/*.so* "$scratch"/prefix/lib/*/kestrun/*.so*; do
  [ -f "$f" ] && [ ! -L "$f" ] && [ "$(od -An -tx1 -N4 "$f" | tr -d ' \n')" = 7f454c46 ] || continue
  runpath=$(readelf -d "$f" | sed -n 's/.*Library r\(un\)\{0,1\}path: \[\(.*\)\]/\2/p')
  [ -n "$runpath" ] || continue
  IFS=: read -r -a entries <<<"$runpath:"
  [ "${runpath: -1}" != : ] || fail "$f has the run path '$runpath', which ends in an empty entry"
  for entry in "${entries[@]}"; do
    [[ "$entry" == '$ORIGIN'* ]] || fail "$f has the run path '$runpath', with the entry '$entry'"
  done
  checked=$((checked + 1))
done
[ "$checked" -ge 8 ] || fail "only $checked programs and libraries with a run path were found"

# Started in a folder holding files named like the libraries it loads, a program still runs.
release=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
mkdir "$scratch/trap"
for lib in libstdc++.so.6 libc.so.6 libgcc_s.so.1 libm.so.6 libkestrun.so.1 libkestrun-platform.so.1; do
  printf 'not a library\n' >"$scratch/trap/$lib"
done
for clockset in "$build/bin/clockset" "$scratch/prefix/bin/clockset"; do
  version=$(cd "$scratch/trap" && env -u LD_LIBRARY_PATH "$clockset" --version 2>&1) ||
    fail "$clockset started in a folder of look-alike libraries failed: $version"
  [ "$version" = "clockset (Kestrel) $release" ] || fail "$clockset --version gave '$version'"
done
echo "run paths of $checked programs and libraries checked"
