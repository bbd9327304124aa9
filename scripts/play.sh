#!/usr/bin/env bash
# Builds the project and plays the example show. In a window when a display is available;
# without one the player renders offscreen (it says so) and ends at the show's end time.
# JOBS sets the number of build jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "play: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target demo example-show
cd build/examples/show
exec ../../bin/demo
