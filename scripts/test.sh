#!/usr/bin/env bash
# test.sh — sets up what is missing, builds the normal and the sanitizer configuration, and runs the
# whole test suite in both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
jobs=$(nproc)
scripts/build.sh build-test
scripts/build.sh build-asan -DKRADULF6_SANITIZE=ON -DKRADULF6_BENCH=OFF
echo "== tests"
ctest --test-dir build-test --output-on-failure -j "$jobs"
echo "== the Debian package, unpacked and run"
scripts/package.sh build-test
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
