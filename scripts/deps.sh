#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need; quick when all are there.
set -euo pipefail
# clang and its runtime libraries build the fuzz targets (libFuzzer); ccache is used when present.
pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-liberation
      libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-dev zlib1g-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
