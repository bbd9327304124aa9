#!/usr/bin/env bash
# A sanitizer run of a tool that draws: demo-capture built with AddressSanitizer and
# UndefinedBehaviorSanitizer captures a few frames of the example show and must exit 0,
# leak reports included (LeakSanitizer, with tests/sanitizers/lsan.supp).
#
# The OpenGL driver (Mesa's swrast_dri.so, opened by libEGL) is unloaded before the leak
# check at exit: the memory its globals still point to then looks leaked (240 bytes), from
# a module that no longer has a name a suppression could match. Loaded first, it stays
# mapped to the end: its globals are scanned and its frames carry its name.
# Usage: scripts/sanitized-capture.sh [BUILD_DIR]   (default build-asan-tools; JOBS build jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan-tools}
jobs=${JOBS:-$(nproc)}
supp=$PWD/tests/sanitizers/lsan.supp
export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$supp
export UBSAN_OPTIONS=print_stacktrace=1

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON -DDEMO_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target demo-capture example-show

driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build/examples/show"
LD_PRELOAD=${driver} ../../bin/demo-capture --out "$out" --from 12.9 --to 13 --fps 30
test -f "$out/frame-000003.png"
echo "sanitized demo-capture: 4 frames, no report"
