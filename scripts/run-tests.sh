#!/usr/bin/env bash
# The whole test suite: Release build and its tests (headless GUI and the Xvfb smoke test
# included), the same unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer, the
# Windows platform layer compiled with mingw-w64, and a bounded libFuzzer run of every fuzz target.
set -uo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
failed=0
passed_total=0
failed_total=0

step() { printf '\n==== %s ====\n' "$*"; }

# Runs ctest in a build folder and adds its counts to the totals.
run_ctest() {
  local dir=$1; shift
  local log
  log=$(mktemp)
  ctest --test-dir "$dir" --output-on-failure -j"$JOBS" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line total fail
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1)
  if [ -n "$line" ]; then
    fail=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed_total=$((passed_total + total - fail))
    failed_total=$((failed_total + fail))
  fi
  if [ "$rc" -ne 0 ] || [ -z "$line" ]; then failed=1; fi
  rm -f "$log"
}

step "Dependencies"
bash scripts/setup-deps.sh || exit 1

step "Release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build build -j"$JOBS" || exit 1

step "Tests (Release)"
run_ctest build

step "Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARON_SANITIZE=ON >/dev/null || exit 1
cmake --build build-asan -j"$JOBS" || exit 1

step "Tests (sanitizers)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_ctest build-asan -LE smoke
unset ASAN_OPTIONS UBSAN_OPTIONS

step "Windows platform layer (mingw-w64)"
if bash scripts/check-windows-build.sh; then passed_total=$((passed_total + 1)); else failed=1; failed_total=$((failed_total + 1)); fi

step "Fuzzing (${FUZZ_SECONDS}s per target)"
if bash scripts/run-fuzz.sh "$FUZZ_SECONDS"; then passed_total=$((passed_total + 1)); else failed=1; failed_total=$((failed_total + 1)); fi

echo
echo "tests: ${passed_total} passed, ${failed_total} failed"
exit "$failed"
