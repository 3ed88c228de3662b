#!/usr/bin/env bash
# Sets up the machine, builds the simulator and its command-line tools (not the tests) and
# starts it on the bundled sample route.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK31_BENCH=OFF
# The board, the tools the README uses next (the fare data converter and the plug-in checker)
# and the first-settings writer below.
cmake --build build -j"$(nproc)" --target K31_000 hy3csv plgcheck k31_sample_settings
# The fare folder setting stays empty, so the sample route 12 is found from here. On the first
# run the options also point at the sample plug-in, announcements and chimes; delete
# build/K31_000.in4 to start from the bare defaults.
cd data/sample
[ -e ../../build/K31_000.in4 ] || ../../build/k31_sample_settings ../../build/K31_000.in4 || true
exec ../../build/K31_000
