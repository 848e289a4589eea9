#!/usr/bin/env bash
# Installs the Debian packages a set needs; quick when all are there.
#   bash scripts/deps.sh play   building and playing the game (scripts/run.sh)
#   bash scripts/deps.sh all    also the tests, the benchmarks and the fuzz targets (scripts/test.sh);
#                               the default when no set is named
set -euo pipefail
set_name=${1:-all}
# The compiler, the build tools, SDL2 with its fonts, and the font the game's texts use.
play=(cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-liberation)
# GoogleTest and Google Benchmark; clang and its runtime libraries build the fuzz targets
# (libFuzzer); zlib is the benchmarks' yardstick. ccache is used when present.
checks=(libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-dev zlib1g-dev)
case "$set_name" in
  play) pkgs=("${play[@]}") ;;
  all) pkgs=("${play[@]}" "${checks[@]}") ;;
  *) echo "usage: $0 [play|all]" >&2; exit 2 ;;
esac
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
