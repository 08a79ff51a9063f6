#!/usr/bin/env bash
# Builds everything and runs every test: a build with warnings as errors,
# then an AddressSanitizer + UndefinedBehaviorSanitizer build. Further
# stages (more sanitizers, the fuzzer, the package, the window screenshots)
# follow as their own functions.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DKVT_WERROR=ON "${launcher[@]}" "$@"
  cmake --build "$dir" -j"$jobs"
}

run_build() {
  local dir=$1
  configure_build "$@"
  ctest --test-dir "$dir" --output-on-failure
}

stage() { echo "=== $* ($(date +%T))"; }

stage "warnings-as-errors build"
run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

stage "address and undefined-behaviour sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZE=ON

# The imaging tests alone under ThreadSanitizer: the runs' block pipeline.
tsan_imaging() {
  cmake -S . -B build-tsan -DKVT_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_SANITIZE=thread \
    "${launcher[@]}"
  cmake --build build-tsan -j"$jobs" --target kvt_imaging_tests
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/kvt_imaging_tests
}

stage "thread sanitizer build of the imaging tests"
tsan_imaging

stage "all tests passed"
