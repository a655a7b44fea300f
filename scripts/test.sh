#!/usr/bin/env bash
# Builds all eight deliverables and runs every test: a plain build, the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run
# of each fuzz target; the test host under valgrind in one build (scripts/valgrind.sh).
# The closing lines count each test run's passed, failed and skipped tests
# and name the skipped (and failed) ones. ZV_REQUIRE_RENDER=1 (CI sets it)
# makes the render tests fail where the page renderer beside the checkout
# (../shared/tools/render-job) is missing or cannot run, instead of skipping.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
logdir=$(mktemp -d)
trap 'rm -rf "$logdir"' EXIT
render=OFF
[ "${ZV_REQUIRE_RENDER:-0}" = 1 ] && render=ON

runs=()
# The counts of one ctest log: "TOTAL FAILED", from its closing line.
counts() {
  sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2 \1/p' "$1" | tail -n 1
}
# The tests a ctest log lists under HEADING, one "name (reason)" a line
# (the parameter dump gtest adds to a parameterised test's name left out).
listed() {
  awk -v heading="$2" '$0 == heading { on = 1; next }
       on && /^\t/ { sub(/^\t *[0-9]+ - /, ""); sub(/  # GetParam\(\) = .* \(/, " ("); print; next }
       { on = 0 }' "$1"
}
summary() {
  local name log total failed skipped all_passed=0 all_failed=0 all_skipped=0
  echo
  for name in "${runs[@]}"; do
    log=$logdir/$name.log
    read -r total failed <<<"$(counts "$log")"
    total=${total:-0} failed=${failed:-0}
    skipped=$(listed "$log" "The following tests did not run:" | grep -c ' (Skipped)$' || true)
    echo "ctest $name: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
    listed "$log" "The following tests did not run:" | sed 's/^/  skipped: /'
    listed "$log" "The following tests FAILED:" | sed 's/^/  failed: /'
    all_passed=$((all_passed + total - failed - skipped))
    all_failed=$((all_failed + failed))
    all_skipped=$((all_skipped + skipped))
  done
  echo "ctest: $all_passed passed, $all_failed failed, $all_skipped skipped"
}
# Runs ctest in a build folder (environment assignments after it), its
# output kept under NAME; a failure ends the script after the summary.
run_tests() {
  local name=$1 dir=$2 status=0
  shift 2
  env "$@" ctest --test-dir "$dir" -j"$jobs" --output-on-failure | tee "$logdir/$name.log" ||
    status=$?
  runs+=("$name")
  if ((status)); then
    summary
    exit "$status"
  fi
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR=ON -DZV_REQUIRE_LCMS=ON \
      -DZV_REQUIRE_RENDER=$render
cmake --build build -j"$jobs"
run_tests plain build
bash scripts/valgrind.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON \
      -DZV_BENCH=OFF -DZV_WERROR=ON -DZV_REQUIRE_RENDER=$render
cmake --build build-asan -j"$jobs"
run_tests sanitizer build-asan ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZV_FUZZ=ON -DZV_TESTS=OFF -DZV_BENCH=OFF -DZV_WERROR=ON
cmake --build build-fuzz -j"$jobs"
build-fuzz/out/make_fuzz_seeds "$logdir/seeds"
# The targets run side by side, each on a core of its own: half as many at
# once as the machine has processors, since a target sharing its core with
# a sibling thread runs a third fewer inputs. Their last lines are printed
# in order afterwards, and a target that found a fault fails the run.
fuzz_one() {
  local f=$1 name
  name=$(basename "$f")
  # The target's seeds (fuzz/seeds.cpp: the reproducers of faults once
  # found) are read; what the run finds goes to a scratch folder.
  local seeds="$logdir/seeds/${name#fuzz_}"
  local found="$logdir/corpus-$name"
  mkdir -p "$found"
  [ -d "$seeds" ] || seeds=
  local status=0
  "$f" -max_total_time="${ZV_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 \
       -print_final_stats=0 "$found" ${seeds:+"$seeds"} >"$logdir/$name.log" 2>&1 || status=$?
  echo "$status" >"$logdir/$name.status"
}
fuzz_jobs=$(( jobs > 1 ? jobs / 2 : 1 ))
targets=()
for f in build-fuzz/out/fuzz_*; do
  [ -x "$f" ] || continue
  targets+=("$f")
  fuzz_one "$f" &
  while [ "$(jobs -rp | wc -l)" -ge "$fuzz_jobs" ]; do wait -n || true; done
done
wait
fuzz_failed=0
for f in "${targets[@]}"; do
  name=$(basename "$f")
  echo "fuzzing $name"
  tail -n 3 "$logdir/$name.log"
  if [ "$(cat "$logdir/$name.status")" != 0 ]; then
    echo "$name found a fault (status $(cat "$logdir/$name.status")); its log:"
    tail -n 60 "$logdir/$name.log"
    fuzz_failed=1
  fi
done

# The counts of both test runs, the skipped tests by name.
summary
[ "$fuzz_failed" = 0 ] || exit 1
