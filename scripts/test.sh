#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole suite twice: a normal build, then one with
# AddressSanitizer and UBSan, so memory faults fail the run too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

echo "== build (build/)"
scripts/build.sh build
echo "== tests (build/)"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)
echo "== Debian package (build/package/)"
scripts/package.sh build

echo "== build with sanitizers (build-asan/)"
scripts/build.sh build-asan -DKX72_SANITIZE=ON -DKX72_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
echo "== tests with sanitizers (build-asan/)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== fuzz regression (build-fuzz/)"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
scripts/fuzz.sh 5
