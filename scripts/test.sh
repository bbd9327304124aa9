#!/usr/bin/env bash
# Builds everything and runs every test: the browser's libraries (kept in their cache), the
# main build (unit, gl and e2e tests), the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a sanitized demo-capture of the example show, and a short run
# of each fuzz target. JOBS sets the number of build and test jobs (default: all cores).
# Every stage runs even when an earlier one fails (a stage whose build failed skips its
# tests); the failed stages are listed at the end and the exit status is then 1.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "test: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
failed=()

# stage NAME COMMAND...: runs the command, noting NAME when it fails.
stage() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@"; then
    echo "== $name: FAILED"
    failed+=("$name")
    return 1
  fi
}

sanitizer_env=(ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
  LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp
  TSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/tsan.supp)

# The main build is warning-free with the project's flags and stays so: warnings fail it.
# The browser's libraries from Debian's source packages, before the tests that release the
# page: about 9 minutes on 4 cores the first time, then reused from their cache folder.
stage "browser libraries" env JOBS="$jobs" ./scripts/build-web.sh --libs-only

if stage "main build" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_WERROR=ON >/dev/null &&
   stage "main build" cmake --build build -j"$jobs"; then
  stage "main tests" ctest --test-dir build --output-on-failure -j"$jobs"
fi

if stage "sanitizer build" cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON -DDEMO_UNIT_ONLY=ON >/dev/null &&
   stage "sanitizer build" cmake --build build-asan -j"$jobs"; then
  stage "sanitizer tests" env "${sanitizer_env[@]}" ctest --test-dir build-asan --output-on-failure -j"$jobs" -L unit
fi

stage "sanitized capture" env JOBS="$jobs" ./scripts/sanitized-capture.sh build-asan-tools

if stage "fuzz build" cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON -DDEMO_UNIT_ONLY=ON \
     -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null &&
   stage "fuzz build" cmake --build build-fuzz -j"$jobs"; then
  # Each target runs for its fixed time on one core; four at a time keep the stage short
  # and the memory bounded (each run may take up to its 2 GB limit).
  stage "fuzz runs" ctest --test-dir build-fuzz --output-on-failure -L fuzz -j"$(( jobs < 4 ? jobs : 4 ))"
fi

if ((${#failed[@]})); then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "All stages passed."
