#!/usr/bin/env bash
# Installs the Debian packages the project needs (with "fuzz": also what the
# fuzz build needs). Idempotent: quiet and quick when everything is already
# present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libpng-dev libjpeg-dev
  libtheora-dev libogg-dev libvorbis-dev
  libopenal-dev libopenal1
  libcrypto++-dev libmimalloc-dev libdeflate-dev rapidjson-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri libx11-dev
  xvfb xauth xdotool python3 clang-format git
)

# The fuzz build (tools/fuzz.sh) needs clang and its sanitizer and libFuzzer
# runtimes; the normal build does not.
if [ "${1:-}" = "fuzz" ]; then
  PACKAGES+=(clang libclang-rt-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
