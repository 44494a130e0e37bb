#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# each fuzz target.
#
#   scripts/test.sh            all of it
#   FUZZ_SECONDS=60 scripts/test.sh   longer fuzzing (default 30 s a target)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-30}

bash "$root/scripts/deps.sh" test

step() { printf '\n==== %s\n' "$*"; }

step "build and test"
cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build-test" -j"$jobs"
(cd "$root/build-test" && ctest --output-on-failure -j"$jobs")

step "build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUOREL_SANITIZE=ON \
  -DQUOREL_BENCH=OFF
cmake --build "$root/build-asan" -j"$jobs"
(cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")

step "fuzz each target for ${fuzz_seconds} s"
cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DQUOREL_FUZZ=ON -DQUOREL_BENCH=OFF -DQUOREL_TESTS=ON
cmake --build "$root/build-fuzz" -j"$jobs" --target fuzz_targets
(cd "$root/build-fuzz" && ctest --output-on-failure -R _regressions)
for target in "$root"/build-fuzz/tests/fuzz/*_fuzz; do
  corpus=$(mktemp -d)
  log=$(mktemp)
  # A failure keeps the input under build-fuzz/, to be added to the
  # target's regressions.
  if ! "$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    -artifact_prefix="$root/build-fuzz/" "$corpus" >"$log" 2>&1; then
    grep -v '^#' "$log" | tail -n 80
    echo "$(basename "$target") failed; its input is in build-fuzz/ (crash-*)" >&2
    exit 1
  fi
  tail -n 3 "$log"
  rm -rf "$corpus" "$log"
done

step "all tests passed"
