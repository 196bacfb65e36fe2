#!/usr/bin/env bash
# Runs every test of the build folder given (default: build) and checks its Debian
# package (scripts/package-test.sh). With CI=true it also
# builds and runs the suite with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs each fuzz target for 30 seconds. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=$(nproc)
# The compiler cache serves every clone of the project on this machine alike.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/check-layers.sh

echo "== tests ($build)"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
echo "== package ($build): build the .deb, unpack it into a fresh folder, start it there"
scripts/package-test.sh "$build"

if [[ "${CI:-}" == true ]]; then
  echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORIVA_WERROR=ON \
    -DMORIVA_SANITIZE=ON -DMORIVA_BENCH=OFF >/dev/null
  cmake --build build-asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 1200
  echo "== device and manager tests with ThreadSanitizer (build-tsan)"
  # The device backends post from their own threads; the engine runs on one.
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORIVA_WERROR=ON \
    -DMORIVA_TSAN=ON -DMORIVA_BENCH=OFF >/dev/null
  cmake --build build-tsan --target moriva_platform_tests moriva_audio_tests moriva_audio_pulse_tests
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 1200 \
    -R "^(Sim|Pulse|Recorder|Player|Manage|Mixer|Speed|Clock|EventQueue|Alloc)"
  echo "== fuzz targets"
  scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
echo "== all tests passed"
