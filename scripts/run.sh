#!/usr/bin/env bash
# Installs what building and playing need (with sudo; the tests' packages are left to
# scripts/test.sh), builds the game (Release) in build/, writes the demo data
# set into demo/ and starts the game there: tolvern, with logging off as the player's program has it.
# LOG=1 starts tolvernlog instead, which writes its logs of the run into demo/ (LOGFILE.TXT, GAMELOG.TXT,
# and NETLOG.TXT and USERLOG.TXT once a network game is opened or joined; a network
# mission logs every station's status on every pass: tens of kilobytes a second).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh" play
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVERN_SANITIZE=OFF \
      -DTOLVERN_TESTS=OFF -DTOLVERN_BENCH=OFF >/dev/null
# Ninja's default (all cores and two more) leaves a desktop sluggish: one core less, at least one;
# JOBS=n sets the count.
cores=$(nproc)
jobs=${JOBS:-$(( cores > 1 ? cores - 1 : 1 ))}
cmake --build "$build" -j "$jobs" --target tolvernlog tolvern mkdemo
demo="$here/demo"
mkdir -p "$demo"
"$build/tools/mkdemo" "$demo"
cd "$demo"
program=tolvern
[ "${LOG:-0}" = 1 ] && program=tolvernlog
exec "$build/app/$program"
