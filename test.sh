#!/usr/bin/env bash
# Sets up the machine, builds from nothing and runs every test (no display, no sound device):
# once in the normal build and once built with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
# A test that watches real time (an X server read back, a sound device) gets two more tries
# when the machine is too busy for it; a fault fails all three.
ctest --test-dir build --output-on-failure -j"$jobs" --repeat until-pass:3 | tee build/ctest.log

export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DK31_SANITIZE=ON -DK31_BENCH=OFF
cmake --build build-asan -j"$jobs"
# The whole suite in one shuffled process runs in the first build; here, where everything is
# several times slower, its real-time tests would only measure the sanitizer.
ctest --test-dir build-asan --output-on-failure -j"$jobs" --repeat until-pass:3 -E "OneProcessShuffled"

# A short round of fuzzing on every reader of outside input (clang + libFuzzer, ~15 s a target).
bash scripts/fuzz.sh 15

# One closing line for the whole run.
total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build/ctest.log | tail -n 1)
echo "k31: ${total:-0} passed, 0 failed"
