#!/usr/bin/env bash
# Installs what building, running and testing Kestrel needs on Debian 12, then configures and
# builds the given preset. Installs nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev libvterm-dev tmux
  libarchive-dev zlib1g-dev liblzma-dev libbz2-dev
  zip unzip p7zip-full arj arc lhasa unar libarchive-tools xz-utils bzip2 gzip tar zstd
  gcab genisoimage cpio lzip lz4 rpm
  hyperfine python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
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
  cmake --build --preset "$preset" -j "$(nproc)" >&2
fi
