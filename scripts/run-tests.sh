#!/usr/bin/env bash
# The whole test suite: Release build and its tests (headless GUI, the Xvfb smoke tests and the
# install test included), the same tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
# the Windows platform layer compiled with mingw-w64, and a bounded libFuzzer run of every fuzz
# target.
#
# The tests run with HOME and TMPDIR pointing at empty folders of their own, and both must be
# empty again afterwards: a test that writes into the user's home (a thumbnail in
# ~/.cache/tessaron, a crash report) or leaves a temporary folder behind fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
failed=0
passed_total=0
failed_total=0
skipped_total=0

step_started=$SECONDS
step() {
  printf '\n==== %s ====\n' "$*"
  step_started=$SECONDS
}
step_took() { echo "(took $(((SECONDS - step_started) / 60)) min $(((SECONDS - step_started) % 60)) s)"; }

# CI always has the test photos: there a missing photo fails the test instead of skipping it.
if [ "${CI:-}" = true ]; then export TESSARON_REQUIRE_SAMPLES=1; fi

# The folders the tests get as HOME and TMPDIR, and the check that they are left empty.
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tessaron-suite-XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir "$sandbox/home" "$sandbox/tmp"
check_left_empty() {
  local what=$1 leftovers
  leftovers=$(cd "$sandbox" && find home tmp -mindepth 1 2>/dev/null | head -n 20)
  if [ -n "$leftovers" ]; then
    echo "FAILED: the $what tests left files in their HOME or TMPDIR:"
    sed 's/^/  /' <<<"$leftovers"
    failed=1
    failed_total=$((failed_total + 1))
    rm -rf "${sandbox:?}/home" "${sandbox:?}/tmp"
    mkdir "$sandbox/home" "$sandbox/tmp"
  else
    echo "The $what tests left their HOME and TMPDIR empty."
    passed_total=$((passed_total + 1))
  fi
}

# Runs ctest in a build folder, in the sandbox, and adds its counts to the totals.
run_ctest() {
  local dir=$1; shift
  local log
  log=$(mktemp)
  env -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
    HOME="$sandbox/home" TMPDIR="$sandbox/tmp" \
    ctest --test-dir "$dir" --output-on-failure -j"$JOBS" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line total fail skipped
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1)
  if [ -n "$line" ]; then
    fail=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    # CTest counts skipped tests among the passed ones and lists them as "(Skipped)".
    skipped=$(grep -cE '\(Skipped\)$' "$log")
    passed_total=$((passed_total + total - fail - skipped))
    failed_total=$((failed_total + fail))
    skipped_total=$((skipped_total + skipped))
  fi
  if [ "$rc" -ne 0 ] || [ -z "$line" ]; then failed=1; fi
  rm -f "$log"
}

step "Dependencies (program and test tools)"
bash scripts/setup-deps.sh test || exit 1

step "Release build (program, tests, benchmark)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSARON_TESTS=ON >/dev/null || exit 1
cmake --build build -j"$JOBS" || exit 1
step_took

step "Tests (Release)"
run_ctest build
check_left_empty Release
step_took

step "Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARON_SANITIZE=ON -DTESSARON_TESTS=ON >/dev/null || exit 1
cmake --build build-asan -j"$JOBS" || exit 1
step_took

step "Tests (sanitizers)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_ctest build-asan -LE smoke
unset ASAN_OPTIONS UBSAN_OPTIONS
check_left_empty sanitizer
step_took

step "Windows platform layer (mingw-w64)"
if bash scripts/check-windows-build.sh; then passed_total=$((passed_total + 1)); else failed=1; failed_total=$((failed_total + 1)); fi

step "Fuzzing (${FUZZ_SECONDS}s per target)"
if bash scripts/run-fuzz.sh "$FUZZ_SECONDS"; then passed_total=$((passed_total + 1)); else failed=1; failed_total=$((failed_total + 1)); fi
step_took

echo
echo "tests: ${passed_total} passed, ${failed_total} failed, ${skipped_total} skipped"
exit "$failed"
