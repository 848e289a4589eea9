#!/usr/bin/env bash
# Runs every fuzz target (fuzz/<name>_fuzz.cpp, built as <build>/fuzz/<name>_fuzz) for a few
# seconds from its seed corpus in fuzz/corpus/<name>/, several at once, with capped memory.
# Non-zero when a target finds something or is missing; its log and the input that failed stay
# in <build>/fuzz-runs/<name>/.
#   bash scripts/fuzz.sh build-fuzz [seconds per target, default 20]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build directory of the fuzz targets}" && pwd)
seconds=${2:-20}
runs="$build/fuzz-runs"
rm -rf "$runs"
mkdir -p "$runs"
# Half the cores: every target is one process, and the machine may run other builds.
parallel=$(( $(nproc) / 2 ))
[ "$parallel" -ge 1 ] || parallel=1

names=()
for src in "$here"/fuzz/*_fuzz.cpp; do
  base=$(basename "$src" .cpp)
  names+=("${base%_fuzz}")
done
[ ${#names[@]} -gt 0 ] || { echo "no fuzz targets" >&2; exit 1; }

run_one() {
  local name=$1 seconds=$2 build=$3 here=$4 runs=$5
  local dir="$runs/$name" exe="$build/fuzz/${name}_fuzz"
  mkdir -p "$dir/corpus" "$dir/tmp"
  if [ ! -x "$exe" ]; then
    echo "FAIL $name: $exe missing"
    return 1
  fi
  local seeds=()
  [ -d "$here/fuzz/corpus/$name" ] && seeds=("$here/fuzz/corpus/$name")
  local rc=0
  # The new inputs go to a scratch corpus; the seed corpus in the tree is only read.
  (cd "$dir" && TMPDIR="$dir/tmp" timeout -k 10 $((seconds + 60)) "$exe" -max_total_time="$seconds" \
      -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$dir/" "$dir/corpus" "${seeds[@]}" >"$dir/log" 2>&1) || rc=$?
  rm -rf "$dir/tmp" "$dir/corpus"
  if [ "$rc" -ne 0 ]; then
    echo "FAIL $name (exit $rc): log and input in $dir"
    grep -E "ERROR|SUMMARY|Test unit written" "$dir/log" | head -5 | sed 's/^/    /'
    return 1
  fi
  echo "ok   $name: $(grep -E '^stat::number_of_executed_units' "$dir/log" | awk '{print $2}') runs"
}
export -f run_one

printf '%s\n' "${names[@]}" |
  xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$here" "$runs"
