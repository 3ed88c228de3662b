#!/usr/bin/env bash
# Sets up the machine, builds from nothing and runs every test (no display, no sound device).
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
