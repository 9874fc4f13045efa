#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrel needs, then configures and builds a preset.
#   scripts/setup.sh run  [preset]   what building and running the programs needs (./run.sh)
#   scripts/setup.sh test [preset]   that and what the tests, benchmarks and fuzzing need (./test.sh)
# Installs nothing when everything is already there, and prints nothing when nothing is to be done.
set -euo pipefail

# Building and running: compiler, CMake and the libraries the programs link.
BUILD_AND_RUN_PACKAGES=(
  build-essential cmake pkg-config
  libncurses-dev libarchive-dev zlib1g-dev liblzma-dev libbz2-dev
)

# Tests only: test frameworks, terminal emulation, the fuzzing compiler, packaging and manual-page
# tools, benchmark tools, the access-list and attribute tools the Save As tests check files
# with, the peer archivers that make and check the test archives, and an exFAT volume through
# FUSE for the stamp tests.
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev tmux
  clang libclang-rt-14-dev clang-format clang-tidy
  dpkg-dev man-db lintian devscripts
  hyperfine python3 ripgrep time
  acl attr
  zip unzip p7zip-full arj arc lhasa unar libarchive-tools xz-utils bzip2 gzip tar zstd
  gcab genisoimage cpio lzip lz4 rpm
  e2fsprogs mount mandoc
  exfat-fuse fuse3 exfatprogs
)

set_name=${1:-}
case "$set_name" in
  run) packages=("${BUILD_AND_RUN_PACKAGES[@]}") ;;
  test) packages=("${BUILD_AND_RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: scripts/setup.sh run|test [preset]" >&2; exit 2 ;;
esac
shift

missing=()
for p in "${packages[@]}"; do
  # Taken whole first: grep -q would stop reading at the match and dpkg-query die of SIGPIPE.
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ $status != *'install ok installed'* ]]; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

if [ $# -gt 0 ]; then
  preset=$1
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cd "$top"
  cmake --preset "$preset" >/dev/null
  # What the build does is shown as it goes; the lines that only say a target is up to date are
  # left out, so a build with nothing to do prints nothing.
  cmake --build --preset "$preset" -j "$(nproc)" |
    { grep --line-buffered -vE '^\[ *[0-9]+%\] Built target |^Consolidate compiler generated dependencies' || true; } >&2
fi
