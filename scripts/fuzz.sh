#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) with clang and runs each for a bounded time.
#   bash scripts/fuzz.sh [seconds per target, default 60] [target ...]
# K31_FUZZ_JOBS=n limits the build to n parallel jobs (default: every core).
# Seeds: the files the tests make (FuzzSeeds in k31_tests), the samples in data/, and the
# regression inputs in tests/data/regress/<target>/. New inputs stay in build-fuzz/corpus/, and
# anything found lands in build-fuzz/artifacts/. Exits non-zero when a target finds something.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
shift || true
build=build-fuzz
jobs=${K31_FUZZ_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DK31_FUZZ=ON >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
# Whole stacks for what is allocated, so that the leak check's suppressions can name the font
# caches Qt lets go only after the check at exit (fuzz/lsan.supp).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{fare_hy3,fare_csv,tape_file,settings_file,ticket_plugin,gtfs} "$build/artifacts"
tests=""
for t in build/k31_tests build-asan/k31_tests; do
  if [ -x "$t" ]; then tests=$t; break; fi
done
if [ -n "$tests" ]; then
  K31_FUZZ_SEEDS="$seeds" "$tests" --gtest_filter='FuzzSeeds.*' >/dev/null
else
  echo "fuzz: no k31_tests built; seeding from the samples only" >&2
fi
cp data/sample/*.hy3 "$seeds/fare_hy3/"
cp data/sample/12.csv "$seeds/fare_csv/"
cp data/sample/*Tp.csv "$seeds/tape_file/"
cp data/plugins/*.4SP "$seeds/ticket_plugin/"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

failed=0
summary=""
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$seeds/$name"
  dirs=("$corpus" "$seeds/$name")
  [ -d "tests/data/regress/$name" ] && dirs+=("tests/data/regress/$name")
  log="$build/$target.log"
  set +e
  "$build/$target" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "${dirs[@]}" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || echo "?")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 || true)
  if [ $rc -ne 0 ]; then
    failed=1
    summary+="$target: FOUND A FAULT after $runs runs (see $log and $build/artifacts/)"$'\n'
    grep -E 'ERROR|SUMMARY|FUZZ_CHECK|runtime error|Test unit written' "$log" | head -5 >&2 || true
  else
    summary+="$target: $runs runs in ${secs}s, $cov, nothing found"$'\n'
  fi
done
printf '%s' "$summary"
exit $failed
