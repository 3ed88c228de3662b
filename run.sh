#!/usr/bin/env bash
# Sets up the machine, builds the simulator and starts it on the bundled sample route.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK31_BENCH=OFF
cmake --build build -j"$(nproc)" --target K31_000
# The fare folder setting starts empty, so the sample route is found from here.
cd data/sample
exec ../../build/K31_000
