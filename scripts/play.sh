#!/usr/bin/env bash
# Builds the project and plays the example show. In a window when a display is available;
# without one the player renders offscreen (it says so) and ends at the show's end time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target demo example-show
cd build/examples/show
exec ../../bin/demo
