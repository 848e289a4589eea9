#!/usr/bin/env bash
# Installs what is missing and runs every check, headless; stops non-zero at the first failure.
#   1. the whole suite in an optimised build without sanitizers (build-rel; the benchmarks are
#      built there too, not run),
#   2. the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-test),
#   3. the test programs that start threads (ctest label "threads") under ThreadSanitizer
#      (g++, build-tsan),
#   4. every fuzz target in fuzz/ for a short time from its seed corpus (clang with libFuzzer,
#      ASan and UBSan, build-fuzz); FUZZ_SECONDS sets the time per target (default 20).
# JOBS sets the build and test parallelism (default: every core).
# It ends with the summary lines of the ctest runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh" all

jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-20}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export TZ=UTC SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
summary=()

step() { printf '\n==== %s ====\n' "$*"; }

# ctest in a build directory with extra arguments; keeps its summary lines for the end.
run_ctest() {
  local name=$1 dir=$2
  shift 2
  local log="$dir/ctest.log"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  summary+=("[$name] $(grep -E '^[0-9]+% tests passed' "$log" || echo 'no summary')")
  summary+=("[$name] $(grep -E '^Total Test time' "$log" || true)")
  if [ "$rc" -ne 0 ]; then
    echo "ctest failed in $dir" >&2
    exit "$rc"
  fi
}

configure() {
  local dir=$1
  shift
  cmake -S "$here" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}

step "Optimised build without sanitizers"
configure "$here/build-rel" -DCMAKE_BUILD_TYPE=Release -DTOLVERN_SANITIZE=OFF -DTOLVERN_TSAN=OFF \
          -DTOLVERN_FUZZ=OFF -DTOLVERN_BENCH=ON
cmake --build "$here/build-rel" -j "$jobs"
run_ctest release "$here/build-rel"

step "AddressSanitizer and UndefinedBehaviorSanitizer build"
configure "$here/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVERN_SANITIZE=ON -DTOLVERN_TSAN=OFF \
          -DTOLVERN_FUZZ=OFF -DTOLVERN_BENCH=OFF
cmake --build "$here/build-test" -j "$jobs"
run_ctest asan+ubsan "$here/build-test"

step "ThreadSanitizer: the tests that start threads"
configure "$here/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
          -DTOLVERN_SANITIZE=OFF -DTOLVERN_TSAN=ON -DTOLVERN_FUZZ=OFF -DTOLVERN_BENCH=OFF
cmake --build "$here/build-tsan" -j "$jobs" --target threaded_tests
# A finding makes the program exit non-zero (exitcode), so the test fails.
TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp" \
  run_ctest tsan "$here/build-tsan" -L threads

step "Fuzz targets, ${fuzz_seconds} s each"
fuzzdir="$here/build-fuzz"
configure "$fuzzdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
          -DTOLVERN_FUZZ=ON -DTOLVERN_SANITIZE=OFF -DTOLVERN_TSAN=OFF -DTOLVERN_TESTS=OFF -DTOLVERN_BENCH=OFF
cmake --build "$fuzzdir" -j "$jobs" --target fuzzers
bash "$here/scripts/fuzz.sh" "$fuzzdir" "$fuzz_seconds"
summary=("[fuzz] every target ran ${fuzz_seconds} s without a finding" "${summary[@]}")

step "Summary"
printf '%s\n' "${summary[@]}"
