#!/usr/bin/env bash
# Makes the Debian packages of a build tree (cpack -G DEB): kestrel (the programs), libkestrun1
# (the library, with the private platform library in a folder of its own) and libkestrun-dev (the
# development files). Checks what each holds and nothing more, their control data (Depends from
# the libraries linked, the shlibs and symbols files and the ldconfig trigger of the library, no
# maintainer scripts), the copyright and a changelog whose first entry is this version, the
# library's version node, the hardening of every binary (hardening-check, no .comment section),
# and lintian --pedantic; then unpacks them with dpkg-deb -x into a scratch folder and runs
# programs from there: tailwipe on a file, clockset --version, and renders every manual page.
# Installing them is debian_install_test.sh.
# A tree built without hardening (the sanitizer build) skips the hardening and lintian checks.
# usage: debian_package_test.sh <build tree> [ON|OFF: the tree is hardened]
set -euo pipefail
build=$(cd "$1" && pwd)
hardened=${2:-ON}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# cpack asks dpkg's database which package holds each library linked; the package test of
# another build tree may be installing or purging the suite's packages meanwhile: wait while it
# does (it holds this lock).
if [ -w /run/lock ]; then
  exec 9>>/run/lock/kestrel-debian-install-test.lock
  flock -s -w 600 9 || fail "the package test of another build tree holds the install lock"
fi
if [ "$hardened" = ON ]; then
  for tool in lintian hardening-check; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh test installs it)"
  done
fi

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null 2>&1) ||
  fail "cpack failed"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$triplet
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" | tr '[:upper:]' '[:lower:]')
made=$(cd "$scratch/out" && find . -maxdepth 1 -name '*.deb' -printf '%f\n' | sort | tr '\n' ' ')
[ "$made" = "kestrel_${version}_$arch.deb libkestrun-dev_${version}_$arch.deb libkestrun1_${version}_$arch.deb " ] ||
  fail "cpack made '$made'"

# What each package holds, files and links (folders aside), exactly.
expected_kestrel="usr/bin/clockset usr/bin/hexcraft usr/bin/kestrel usr/bin/tailwipe
usr/share/doc/kestrel/changelog.gz usr/share/doc/kestrel/copyright
usr/share/man/man1/clockset.1.gz usr/share/man/man1/hexcraft.1.gz usr/share/man/man1/kestrel.1.gz
usr/share/man/man1/tailwipe.1.gz"
expected_libkestrun1="$libdir/kestrun/libkestrun-platform.so.1 $libdir/kestrun/libkestrun-platform.so.$version
$libdir/libkestrun.so.1 $libdir/libkestrun.so.$version
usr/share/doc/libkestrun1/changelog.gz usr/share/doc/libkestrun1/copyright"
expected_libkestrun_dev="usr/include/kestrun/kestrun.h usr/include/kestrun/kestrun_error.h
$libdir/cmake/kestrun/kestrunConfig.cmake $libdir/cmake/kestrun/kestrunConfigVersion.cmake
$libdir/cmake/kestrun/kestrunTargets-$build_type.cmake $libdir/cmake/kestrun/kestrunTargets.cmake
$libdir/libkestrun.so $libdir/pkgconfig/kestrun.pc
usr/share/doc/libkestrun-dev/changelog.gz usr/share/doc/libkestrun-dev/copyright
usr/share/man/man3/kestrun.3.gz"

root=$scratch/root
for package in kestrel libkestrun1 libkestrun-dev; do
  deb=$scratch/out/${package}_${version}_$arch.deb
  echo "== $(basename "$deb")"
  expected_var=expected_${package//-/_}
  expected=$(tr ' ' '\n' <<<"${!expected_var}" | sort)
  held=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
  [ "$held" = "$expected" ] || fail "$package holds:"$'\n'"$held"$'\n'"instead of:"$'\n'"$expected"
  for field in Source:kestrel Version:$version Architecture:$arch; do
    value=$(dpkg-deb -f "$deb" "${field%%:*}")
    [ "$value" = "${field#*:}" ] || fail "$package has ${field%%:*} '$value'"
  done
  # The synopsis, the Description's first line, is what package lists show of it: under 80 characters.
  synopsis=$(dpkg-deb -f "$deb" Description | sed -n 1p)  # sed reads on to the end: no SIGPIPE
  [ "${#synopsis}" -lt 80 ] || fail "the synopsis has ${#synopsis} characters: '$synopsis'"

  # No maintainer scripts: the loader's cache is brought up to date by the ldconfig trigger alone.
  control=$scratch/control-$package
  dpkg-deb -e "$deb" "$control"
  for script in preinst postinst prerm postrm; do
    [ ! -e "$control/$script" ] || fail "$package has a $script: $(cat "$control/$script")"
  done

  # The changelog is Debian's own form, and its first entry is the package being made.
  dpkg-deb -x "$deb" "$root"
  doc=$root/usr/share/doc/$package
  changelog=$scratch/changelog
  gzip -dc "$doc/changelog.gz" >"$changelog"
  for field in Source:Source Version:Version; do
    logged=$(dpkg-parsechangelog -l "$changelog" -S "${field%%:*}")
    packaged=$(dpkg-deb -f "$deb" "${field#*:}")
    [ "$logged" = "$packaged" ] || fail "the changelog's first entry has ${field%%:*} '$logged', the package '$packaged'"
  done
  grep -q '^Copyright: .*Kestrel Software' "$doc/copyright" && grep -q '^License: ' "$doc/copyright" ||
    fail "usr/share/doc/$package/copyright names no copyright holder and licence"
done

depends_of() { dpkg-deb -f "$scratch/out/${1}_${version}_$arch.deb" Depends; }
expect_depends() {
  local package=$1 depends
  depends=$(depends_of "$package")
  echo "$package Depends: $depends"
  shift
  local names
  names=" $(sed 's/ ([^)]*)//g; s/,//g' <<<"$depends") "
  for dep in "$@"; do
    [[ "$names" == *" $dep "* ]] || fail "the Depends of $package lack $dep"
  done
}
expect_depends kestrel libncursesw6 libstdc++6 libc6
grep -qF "libkestrun1 (= $version)" <<<"$(depends_of kestrel)" || fail "kestrel does not depend on libkestrun1 $version"
expect_depends libkestrun1 libarchive13 zlib1g liblzma5 libstdc++6 libc6
[ "$(depends_of libkestrun-dev)" = "libkestrun1 (= $version)" ] || fail "libkestrun-dev depends on '$(depends_of libkestrun-dev)'"
# libkestrun-dev took kestrun(3) over from the kestrel of 1.20, and its kestrun.pc names /usr
# (pkg-config then leaves the system's library folder out of --libs).
dev_deb=$scratch/out/libkestrun-dev_${version}_$arch.deb
for field in Breaks Replaces; do
  [ "$(dpkg-deb -f "$dev_deb" $field)" = "kestrel (<< 1.20.1)" ] || fail "libkestrun-dev has $field '$(dpkg-deb -f "$dev_deb" $field)'"
  [ -z "$(dpkg-deb -f "$scratch/out/kestrel_${version}_$arch.deb" $field)" ] || fail "kestrel has a $field field"
done
grep -qx 'prefix=/usr' "$root/$libdir/pkgconfig/kestrun.pc" || fail "kestrun.pc: $(cat "$root/$libdir/pkgconfig/kestrun.pc")"

# The library's control data: shlibs and symbols for libkestrun.so.1 alone (the private platform
# library is no public one), and the ldconfig trigger.
control=$scratch/control-libkestrun1
[ "$(cat "$control/shlibs")" = "libkestrun 1 libkestrun1 (>= $version)" ] || fail "shlibs: $(cat "$control/shlibs")"
grep -qx "libkestrun.so.1 libkestrun1 #MINVER#" "$control/symbols" || fail "symbols: $(cat "$control/symbols")"
grep -qx "activate-noawait ldconfig" "$control/triggers" || fail "libkestrun1 activates no ldconfig trigger"
for file in shlibs symbols triggers; do
  [ "$(stat -c %a "$control/$file")" = 644 ] || fail "DEBIAN/$file has the mode $(stat -c %a "$control/$file")"
done
# Every symbol the library exports lies in one of the version nodes that the symbols file names:
# the first release's and the one of each release that added services.
exported=$(readelf -W --dyn-syms "$root/$libdir/libkestrun.so.$version" | awk '($5 == "GLOBAL" || $5 == "WEAK") && $7 != "UND" && $7 != "ABS" { print $8 }')
[ -n "$exported" ] || fail "libkestrun.so exports nothing"
unversioned=$(grep -vE '@KESTRUN_1(\.1)?$' <<<"$exported" || true)
[ -z "$unversioned" ] || fail "exported outside the version nodes KESTRUN_1 and KESTRUN_1.1:"$'\n'"$unversioned"
for node in KESTRUN_1 KESTRUN_1.1; do
  grep -qx " (symver)$node [0-9.]*" "$control/symbols" || fail "the symbols file does not track $node"
done

# Hardened binaries: position-independent, stack protector, fortified calls, read-only
# relocations bound at start-up, and no compiler notes. (Control-flow protection is not asked:
# the C library's start files of Debian 12 carry no such note, so no program can have it.
# Fortified calls are asked of the programs that write into buffers of a size the compiler sees;
# the other binaries are built the same way, their calls fill buffers sized at run time.)
if [ "$hardened" = ON ]; then
  binaries="usr/bin/hexcraft usr/bin/kestrel usr/bin/clockset usr/bin/tailwipe $libdir/libkestrun.so.$version
  $libdir/kestrun/libkestrun-platform.so.$version"
  for f in $binaries; do
    report=$(hardening-check --nocfprotection --nofortify "$root/$f") || fail "hardening-check on $f:"$'\n'"$report"
    sections=$(readelf -SW "$root/$f")
    ! grep -q ' \.comment ' <<<"$sections" || fail "$f has a .comment section"
  done
  for f in usr/bin/hexcraft usr/bin/clockset; do
    report=$(hardening-check --nocfprotection "$root/$f") || fail "hardening-check on $f:"$'\n'"$report"
  done

  # lintian: nothing but that the project has no mail address of a real host.
  lint=$(lintian --pedantic --allow-root "$scratch"/out/*.deb 2>&1 || true)
  others=$(grep -vE '^E: [a-z0-9-]+: bogus-mail-host(-in-debian-changelog)? ' <<<"$lint" || true)
  [ -z "$others" ] || fail "lintian --pedantic reports:"$'\n'"$others"
fi

# The programs find their libraries through their relative run path, wherever unpacked; the
# library finds the private one below itself.
for f in usr/bin/hexcraft usr/bin/kestrel usr/bin/clockset usr/bin/tailwipe $libdir/libkestrun.so.1; do
  runpath=$(readelf -d "$root/$f" | sed -n 's/.*Library runpath: \[\(.*\)\]/\1/p')
  [[ -n "$runpath" && ":$runpath" != *:/* && ":$runpath:" != *::* ]] ||
    fail "$f has the run path '$runpath', not one relative to itself"
done
version_text=$(env -u LD_LIBRARY_PATH "$root/usr/bin/clockset" --version)
[ "$version_text" = "clockset (Kestrel) $version" ] || fail "clockset --version gave '$version_text'"
printf 'one\032two\032' >"$scratch/notes.txt"
(cd "$scratch" && env -u LD_LIBRARY_PATH "$root/usr/bin/tailwipe" notes.txt >"$scratch/tailwipe.out") ||
  fail "tailwipe failed: $(cat "$scratch/tailwipe.out")"
[ "$(cat "$scratch/notes.txt")" = "one two " ] || fail "tailwipe left '$(cat "$scratch/notes.txt")'"
grep -q '^Completed\.\.\.' "$scratch/tailwipe.out" || fail "tailwipe did not complete"

for page in man1/clockset.1.gz man1/hexcraft.1.gz man1/kestrel.1.gz man1/tailwipe.1.gz man3/kestrun.3.gz; do
  text=$(MANWIDTH=80 man -l "$root/usr/share/man/$page" 2>&1) || fail "man -l $page failed"
  for heading in NAME SYNOPSIS DESCRIPTION; do
    grep -q "^$heading" <<<"$text" || fail "$page has no $heading"
  done
done
echo "all checks passed"
