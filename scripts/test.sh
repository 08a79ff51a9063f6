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

# Builds the Debian package from the Release build in build/, installs it
# as a user would, makes and reads an image with the installed kvtimg,
# checks the installed launcher, man page and desktop entry, and removes
# the package again.
package_stage() {
  cmake --build build -j"$jobs" --target kvt_packaged
  rm -rf build/package
  cpack --config build/CPackConfig.cmake -G DEB -B build/package >/dev/null
  local deb work
  deb=$(echo build/package/kvt_*.deb)
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
  work=$(mktemp -d)
  chmod 755 "$work"
  head -c 3000000 /dev/urandom >"$work/source.bin"
  [ "$(/usr/bin/kvtimg --version)" = "kvtimg 1.1" ]
  /usr/bin/kvtimg create --yes "$work/source.bin" "$work/source.img" >/dev/null
  /usr/bin/kvtimg info --verify "$work/source.img"
  man -w kvtimg >/dev/null
  [ -z "$(LC_ALL=C.UTF-8 groff -man -z -ww /usr/share/man/man1/kvtimg.1 2>&1)" ]
  test -f /usr/share/doc/kvt/handbook.html
  desktop-file-validate /usr/share/applications/kvt.desktop
  # The launcher hands the program to pkexec by the path the polkit action names.
  printf '#!/bin/sh\necho "$@"\n' >"$work/pkexec"
  chmod 755 "$work/pkexec"
  [ "$(runuser -u nobody -- env PATH="$work:/usr/bin:/bin" kvt-pkexec)" = /usr/bin/kvt ]
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kvt >/dev/null
  rm -rf "$work"
}

stage "warnings-as-errors build"
run_build build -DCMAKE_BUILD_TYPE=Release

stage "Debian package"
package_stage

stage "window pictures under Xvfb"
scripts/screenshots.sh build

stage "address and undefined-behaviour sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZE=ON

# The image reader fuzzer: its own small clang build (the reader, the
# verifier, the restore's pre-check and the fake storage), run for a bounded
# time from the checked-in seeds. Any crash or sanitizer report fails it.
fuzz_image_reader() {
  cmake -S fuzz -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "${launcher[@]}"
  cmake --build build-fuzz -j"$jobs" --target kvt_image_fuzzer
  mkdir -p build-fuzz/corpus
  build-fuzz/kvt_image_fuzzer -max_total_time="${KVT_FUZZ_SECONDS:-75}" -max_len=8192 \
    -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/seeds
}

stage "image reader fuzzer"
fuzz_image_reader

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
