#!/usr/bin/env bash
# Installs the three Debian packages of a build tree (kestrel, libkestrun1, libkestrun-dev) on
# this machine with dpkg, as an upgrade of the kestrel of 1.20, uses them — the programs from
# PATH, a client of the library built against libkestrun-dev alone (pkg-config and find_package,
# no paths given, run without LD_LIBRARY_PATH), the installed-tree test beside them — then purges
# them and checks that nothing of them is left: no file, no folder of their own, no entry in the
# loader's cache. Needs root; skips (status 77) without it, or when
# a package of that name is installed already (it is not touched then).
# usage: debian_install_test.sh <build tree> <source folder of the client>
set -euo pipefail
build=$(cd "$1" && pwd)
client_src=$(cd "$2" && pwd)
packages=(kestrel libkestrun-dev libkestrun1)
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "installing packages needs root"
# One run at a time on this machine, whichever build tree it comes from.
exec 9>/run/lock/kestrel-debian-install-test.lock
flock -w 600 9 || skip "another run of this test holds the lock"
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = not-installed ] || skip "$package is installed already ($status)"
done

scratch=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.out" 2>&1) ||
  fail "cpack failed:"$'\n'"$(cat "$scratch/cpack.out")"
debs=("$scratch"/out/*.deb)
[ "${#debs[@]}" = 3 ] || fail "cpack made ${#debs[@]} packages"
version=$(dpkg-deb -f "$scratch/out/kestrel_"*.deb Version)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# Everything the packages hold, to look for after the purge.
held=$scratch/held
for deb in "${debs[@]}"; do
  dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "", $6); if ($6 != "") print "/" $6 }' >>"$held"
done

# dpkg -i, skipping when another program installing packages holds dpkg's lock (nothing was
# installed then).
install_debs() {
  installed=1
  if ! dpkg -i "$@" >"$scratch/dpkg.out" 2>&1; then
    if grep -q 'locked by another process' "$scratch/dpkg.out"; then
      dpkg-query -W kestrel >/dev/null 2>&1 || installed=0
      skip "dpkg is busy: $(cat "$scratch/dpkg.out")"
    fi
    fail "dpkg -i failed:"$'\n'"$(cat "$scratch/dpkg.out")"
  fi
}

# The packages upgrade the kestrel of 1.20, which held kestrun(3) before libkestrun-dev did: one
# like it (the page and nothing else) is installed first.
echo "== dpkg -i of a kestrel 1.20 holding kestrun(3)"
old=$scratch/old-kestrel
mkdir -p "$old/DEBIAN" "$old/usr/share/man/man3"
cp "$build/docs/man/kestrun.3.gz" "$old/usr/share/man/man3/"
cat >"$old/DEBIAN/control" <<CONTROL
Package: kestrel
Version: 1.20
Architecture: $(dpkg --print-architecture)
Maintainer: Kestrel developers <kestrel@localhost>
Description: the Kestrel of 1.20, as far as kestrun(3) goes
CONTROL
dpkg-deb --root-owner-group --build "$old" "$scratch/kestrel_1.20.deb" >/dev/null
install_debs "$scratch/kestrel_1.20.deb"

echo "== dpkg -i"
install_debs "${debs[@]}"
[ "$(dpkg-query -S /usr/share/man/man3/kestrun.3.gz)" = "libkestrun-dev: /usr/share/man/man3/kestrun.3.gz" ] ||
  fail "kestrun(3) belongs to $(dpkg-query -S /usr/share/man/man3/kestrun.3.gz)"

echo "== the programs"
version_text=$(env -u LD_LIBRARY_PATH clockset --version)
[ "$version_text" = "clockset (Kestrel) $version" ] || fail "clockset --version gave '$version_text'"
[ "$(command -v hexcraft)" = /usr/bin/hexcraft ] || fail "hexcraft is not on PATH as /usr/bin/hexcraft"
mkdir "$scratch/work"
printf 'one\032two\032' >"$scratch/work/notes.txt"
(cd "$scratch/work" && env -u LD_LIBRARY_PATH tailwipe notes.txt >"$scratch/tailwipe.out") ||
  fail "tailwipe failed: $(cat "$scratch/tailwipe.out")"
[ "$(cat "$scratch/work/notes.txt")" = "one two " ] || fail "tailwipe left '$(cat "$scratch/work/notes.txt")'"
# The trigger brought the loader's cache up to date: the public library is in it, the private one
# not (the run paths find it).
cache=$(ldconfig -p)
grep -qF "libkestrun.so.1 (" <<<"$cache" || fail "libkestrun.so.1 is not in the loader's cache"
! grep -qF "libkestrun-platform" <<<"$cache" || fail "the private platform library is in the loader's cache"
page=$(MANWIDTH=80 man kestrun 2>/dev/null) && grep -q '^NAME' <<<"$page" || fail "man 3 kestrun does not render"

echo "== a client built against libkestrun-dev"
# shellcheck disable=SC2046
${CXX:-c++} -std=c++20 "$client_src/main.cpp" $(pkg-config --cflags --libs kestrun) -o "$scratch/pc-client"
env -u LD_LIBRARY_PATH "$scratch/pc-client" "$scratch/no-such-file"
cmake -S "$client_src" -B "$scratch/cmake-client" >/dev/null
cmake --build "$scratch/cmake-client" >/dev/null
env -u LD_LIBRARY_PATH "$scratch/cmake-client/kestrun_client" "$scratch/no-such-file"
# The library folder is the system's: pkg-config leaves it out.
libs=$(pkg-config --libs kestrun)
[ "${libs% }" = "-lkestrun" ] || fail "pkg-config --libs kestrun gave '$libs'"

echo "== a tree installed beside the packages"
KESTREL_INSTALL_LOCK_HELD=1 "$(dirname "${BASH_SOURCE[0]}")/installed_client_test.sh" "$build" "$client_src" \
  >"$scratch/tree.out" 2>&1 ||
  fail "the installed-tree test failed beside the packages:"$'\n'"$(cat "$scratch/tree.out")"
grep -F "loads the system's" "$scratch/tree.out" || fail "the installed-tree test did not see the system's library"

echo "== dpkg --purge"
dpkg --purge "${packages[@]}" >"$scratch/dpkg.out" 2>&1 || fail "dpkg --purge failed:"$'\n'"$(cat "$scratch/dpkg.out")"
installed=0
left=""
while read -r path; do
  path=${path%/}
  [ ! -e "$path" ] && [ ! -L "$path" ] && continue
  # Folders the system holds anyway stay.
  case "$path" in
    /usr | /usr/bin | /usr/include | /usr/lib | /usr/lib/"$triplet" | /usr/lib/"$triplet"/pkgconfig | /usr/lib/"$triplet"/cmake) continue ;;
    /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1 | /usr/share/man/man3) continue ;;
  esac
  left+="$path"$'\n'
done <"$held"
[ -z "$left" ] || fail "left after the purge:"$'\n'"$left"
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = not-installed ] || fail "$package is still $status"
done
cache=$(ldconfig -p)
! grep -qF "libkestrun" <<<"$cache" || fail "libkestrun is still in the loader's cache"
echo "all checks passed"
