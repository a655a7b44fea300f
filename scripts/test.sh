#!/usr/bin/env bash
# Builds all eight deliverables and runs every test: a plain build, the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run
# of each fuzz target; the test host under valgrind in one build (scripts/valgrind.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
logdir=$(mktemp -d)
trap 'rm -rf "$logdir"' EXIT

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR=ON -DZV_REQUIRE_LCMS=ON
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure | tee "$logdir/plain.log"
bash scripts/valgrind.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON \
      -DZV_BENCH=OFF -DZV_WERROR=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure | tee "$logdir/asan.log"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZV_FUZZ=ON -DZV_TESTS=OFF -DZV_BENCH=OFF -DZV_WERROR=ON
cmake --build build-fuzz -j"$jobs"
build-fuzz/out/make_fuzz_seeds "$logdir/seeds"
for f in build-fuzz/out/fuzz_*; do
  [ -x "$f" ] || continue
  echo "fuzzing $(basename "$f")"
  # The target's seeds (fuzz/seeds.cpp: the reproducers of faults once
  # found) are read; what the run finds goes to a scratch folder.
  seeds="$logdir/seeds/$(basename "$f" | sed 's/^fuzz_//')"
  found="$logdir/corpus-$(basename "$f")"
  mkdir -p "$found"
  [ -d "$seeds" ] || seeds=
  "$f" -max_total_time="${ZV_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 \
       -print_final_stats=0 "$found" ${seeds:+"$seeds"} 2>&1 | tail -n 3
done

# One closing line over both test runs (ctest stops the script on a failure).
total=0
for f in "$logdir"/plain.log "$logdir"/asan.log; do
  n=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$f" | tail -n 1)
  total=$((total + ${n:-0}))
done
echo "ctest: $total passed, 0 failed"
