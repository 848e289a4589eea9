#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) in build/, builds the demo data into demo/
# when the demo-data builder exists, and starts the game with its log (tolvernlog) in demo/.
# The log of the run is demo/LOGFILE.TXT.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVERN_SANITIZE=OFF \
      -DTOLVERN_TESTS=OFF -DTOLVERN_BENCH=OFF >/dev/null
cmake --build "$build" --target tolvernlog
if [ -f "$here/tools/mkdemo.cpp" ]; then
  cmake --build "$build" --target mkdemo || echo "The demo-data builder did not build." >&2
fi
demo="$here/demo"
mkdir -p "$demo"
if [ -x "$build/tools/mkdemo" ]; then
  "$build/tools/mkdemo" "$demo"
else
  echo "No demo-data builder yet (build/tools/mkdemo): starting without demo data."
fi
cd "$demo"
exec "$build/app/tolvernlog"
