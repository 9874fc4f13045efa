#!/usr/bin/env bash
# Makes the Debian package of a build tree (cpack -G DEB), unpacks it with dpkg-deb -x into a
# scratch folder and runs programs from there: tailwipe on a file, clockset --version. Checks
# what the package holds (the copyright and a changelog whose first entry is this version among
# it), that Depends names the shared libraries the programs link, and that every manual page in
# it renders.
# usage: debian_package_test.sh <build tree>
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
deb=$(find "$scratch/out" -maxdepth 1 -name 'kestrel_*.deb')
[ -n "$deb" ] || fail "cpack made no kestrel_*.deb"
echo "== $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libncursesw6 libarchive13 zlib1g liblzma5 libstdc++6 libc6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
done

# The synopsis, the Description's first line, is what package lists show of it: under 80 characters.
synopsis=$(dpkg-deb -f "$deb" Description | sed -n 1p)  # sed reads on to the end: no SIGPIPE
[ "${#synopsis}" -lt 80 ] || fail "the synopsis has ${#synopsis} characters: '$synopsis'"

# Libraries in /usr/lib: the package activates the ldconfig trigger, so the loader's cache is
# brought up to date when it is installed and removed.
control=$scratch/control
dpkg-deb -e "$deb" "$control"
grep -qx 'activate-noawait ldconfig' "$control/triggers" 2>/dev/null || fail "the package activates no ldconfig trigger"
[ "$(stat -c %a "$control/triggers")" = 644 ] || fail "DEBIAN/triggers has the mode $(stat -c %a "$control/triggers")"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/hexcraft usr/bin/kestrel usr/bin/clockset usr/bin/tailwipe usr/lib/libkestrun.so.1 \
         usr/lib/libkestrun-platform.so.1 usr/include/kestrun.h usr/lib/pkgconfig/kestrun.pc \
         usr/lib/cmake/kestrun/kestrunConfig.cmake usr/share/doc/kestrel/copyright \
         usr/share/doc/kestrel/changelog.gz; do
  [ -e "$root/$f" ] || fail "the package holds no $f"
done

# The changelog is Debian's own form, and its first entry is the package being made.
doc=$root/usr/share/doc/kestrel
changelog=$scratch/changelog
gzip -dc "$doc/changelog.gz" >"$changelog"
for field in Source:Package Version:Version; do
  logged=$(dpkg-parsechangelog -l "$changelog" -S "${field%%:*}")
  packaged=$(dpkg-deb -f "$deb" "${field#*:}")
  [ "$logged" = "$packaged" ] || fail "the changelog's first entry has ${field%%:*} '$logged', the package '$packaged'"
done
grep -q '^Copyright: .*Kestrel Software' "$doc/copyright" && grep -q '^License: ' "$doc/copyright" ||
  fail "usr/share/doc/kestrel/copyright names no copyright holder and licence"

# The programs find their libraries through their relative run path, wherever unpacked.
for f in usr/bin/hexcraft usr/bin/kestrel usr/bin/clockset usr/bin/tailwipe usr/lib/libkestrun.so.1; do
  runpath=$(readelf -d "$root/$f" | sed -n 's/.*Library runpath: \[\(.*\)\]/\1/p')
  [[ -n "$runpath" && ":$runpath" != *:/* && ":$runpath:" != *::* ]] ||
    fail "$f has the run path '$runpath', not one relative to itself"
done
version=$(env -u LD_LIBRARY_PATH "$root/usr/bin/clockset" --version)
[ "$version" = "clockset (Kestrel) 1.20" ] || fail "clockset --version gave '$version'"
printf 'one\032two\032' >"$scratch/notes.txt"
(cd "$scratch" && env -u LD_LIBRARY_PATH "$root/usr/bin/tailwipe" notes.txt >"$scratch/tailwipe.out") ||
  fail "tailwipe failed: $(cat "$scratch/tailwipe.out")"
[ "$(cat "$scratch/notes.txt")" = "one two " ] || fail "tailwipe left '$(cat "$scratch/notes.txt")'"
grep -q '^Completed\.\.\.' "$scratch/tailwipe.out" || fail "tailwipe did not complete"

pages=$(cd "$root/usr/share/man" && find . -name '*.gz' | sort)
for page in ./man1/clockset.1.gz ./man1/hexcraft.1.gz ./man1/kestrel.1.gz ./man1/tailwipe.1.gz ./man3/kestrun.3.gz; do
  grep -qxF "$page" <<<"$pages" || fail "the package holds no manual page $page"
  text=$(MANWIDTH=80 man -l "$root/usr/share/man/$page" 2>&1) || fail "man -l $page failed"
  for heading in NAME SYNOPSIS DESCRIPTION; do
    grep -q "^$heading" <<<"$text" || fail "$page has no $heading"
  done
done
echo "all checks passed"
