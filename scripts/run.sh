#!/usr/bin/env bash
# Installs what building and playing need (with sudo; the tests' packages are left to
# scripts/test.sh), builds the game (Release) in build/, writes the demo data set into demo/
# (once, and again when mkdemo has changed) and starts the game there: tolvern, with logging off
# as the player's program has it.
# LOG=1 starts tolvernlog instead, which writes its logs of the run into demo/ (LOGFILE.TXT, GAMELOG.TXT,
# and NETLOG.TXT and USERLOG.TXT once a network game is opened or joined; a network
# mission logs every station's status on every pass: tens of kilobytes a second).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh" play
build="$here/build"
# Configured once: after that the build runs CMake again by itself when a CMakeLists.txt changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVERN_SANITIZE=OFF \
        -DTOLVERN_TESTS=OFF -DTOLVERN_BENCH=OFF >/dev/null
fi
# Ninja's default (all cores and two more) leaves a desktop sluggish: one core less, at least one;
# JOBS=n sets the count.
cores=$(nproc)
jobs=${JOBS:-$(( cores > 1 ? cores - 1 : 1 ))}
cmake --build "$build" -j "$jobs" --target tolvernlog tolvern mkdemo
demo="$here/demo"
# The demo data are written anew only when mkdemo is newer than the last complete set. The stamp
# is written last and taken away first: a set that was cut off half-way is never taken as done.
stamp="$demo/.mkdemo-done"
if [ ! -f "$stamp" ] || [ "$build/tools/mkdemo" -nt "$stamp" ]; then
  mkdir -p "$demo"
  rm -f "$stamp"
  "$build/tools/mkdemo" "$demo"
  touch "$stamp"
fi
cd "$demo"
program=tolvern
[ "${LOG:-0}" = 1 ] && program=tolvernlog
exec "$build/app/$program"
