#!/usr/bin/env bash
# Builds everything and runs every test: the main build (unit, gl and e2e tests),
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short run of each fuzz target. JOBS sets the number of build and test jobs
# (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "test: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }

# The main build is warning-free with the project's flags and stays so: warnings fail it.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON -DDEMO_UNIT_ONLY=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp TSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/tsan.supp \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -L unit

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON -DDEMO_UNIT_ONLY=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -L fuzz
