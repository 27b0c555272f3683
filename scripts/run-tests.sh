#!/usr/bin/env bash
# The whole test suite: Release build and its tests (headless GUI, the Xvfb smoke tests and the
# install test included), the same tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
# the Windows platform layer compiled with mingw-w64, and a bounded libFuzzer run of every fuzz
# target.
#
# The tests run with HOME and TMPDIR pointing at empty folders of their own, and both must be
# empty again afterwards: a test that writes into the user's home (a thumbnail in
# ~/.cache/tessaron, a crash report) or leaves a temporary folder behind fails the run. The real
# user's ~/.cache, ~/.local/state and ~/.config are watched too (a library may take its folder
# from the passwd entry rather than from HOME): anything new there after a stage fails the run.
#
# The last lines list the skipped tests with the reason each gave, then the counts.
set -uo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}
# "quick": the Release build and its tests only (make test-quick).
QUICK=0
[ "${1:-}" = quick ] && QUICK=1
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

# The folders the tests get as HOME and TMPDIR, the run's own logs, and the check that they are
# left empty. Everything of the run lives in the sandbox, which goes on every way out (an
# interrupted run too).
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tessaron-suite-XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
trap 'exit 130' INT TERM HUP
mkdir "$sandbox/home" "$sandbox/tmp" "$sandbox/logs"
skipped_list="$sandbox/logs/skipped"
: >"$skipped_list"

# The real user's folders that libraries write into whatever HOME says (watched even when they
# do not exist yet: a test that creates one is caught too).
real_home=$(getent passwd "$(id -u)" | cut -d: -f6)
real_home_folders=()
for h in "${HOME:-}" "$real_home"; do
  [ -n "$h" ] && real_home_folders+=("$h/.cache" "$h/.local/state" "$h/.config")
done
real_home_listing() {  # what the real user's folders hold, one path a line, sorted
  local f
  for f in "${real_home_folders[@]}"; do
    [ -e "$f" ] && find "$f" -maxdepth 3 2>/dev/null
  done | LC_ALL=C sort -u
}
real_home_listing >"$sandbox/logs/real-home-before"
check_real_home_untouched() {
  local what=$1 added
  real_home_listing >"$sandbox/logs/real-home-after"
  added=$(LC_ALL=C comm -13 "$sandbox/logs/real-home-before" "$sandbox/logs/real-home-after" | head -n 20)
  if [ -n "$added" ]; then
    echo "FAILED: the $what tests wrote into the real user's home:"
    sed 's/^/  /' <<<"$added"
    failed=1
    failed_total=$((failed_total + 1))
    cp "$sandbox/logs/real-home-after" "$sandbox/logs/real-home-before"
  else
    passed_total=$((passed_total + 1))
  fi
}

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

# The skipped tests of one ctest run with the reason each printed: "NAME: REASON" lines. The names
# come from ctest's summary ("NN - NAME (Skipped)"), the reasons from its log of the run: the
# line after GoogleTest's "...: Skipped", or a script's "skipped: ..." line.
list_skipped() {  # list_skipped CONSOLE_LOG LAST_TEST_LOG
  sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$1" | LC_ALL=C sort -u >"$sandbox/logs/skipped-names"
  [ -s "$sandbox/logs/skipped-names" ] || return 0
  awk -v names="$sandbox/logs/skipped-names" '
    BEGIN { while ((getline n < names) > 0) wanted[n] = 1 }
    /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, "Test: ") + 6); reason = ""; grab = 0; next }
    grab { if ($0 != "") { reason = $0; grab = 0 }; next }
    /: Skipped$/ { grab = 1; next }
    /^skipped: / { if (reason == "") reason = substr($0, 10); next }
    /^"[^"]*" end time: / {
      if (name in wanted && !(name in done)) {
        print name ": " (reason == "" ? "(no reason printed)" : reason)
        done[name] = 1
      }
    }
  ' "$2"
}

# Runs ctest in a build folder, in the sandbox, and adds its counts to the totals.
run_ctest() {
  local dir=$1; shift
  local log="$sandbox/logs/ctest.log"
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
  [ -f "$dir/Testing/Temporary/LastTest.log" ] && list_skipped "$log" "$dir/Testing/Temporary/LastTest.log" >>"$skipped_list"
  rm -f "$log"
}

# The skipped tests with their reasons, then the counts: the run's last line.
summary() {
  echo
  if [ -s "$skipped_list" ]; then
    echo "$(wc -l <"$skipped_list") tests skipped:"
    sed 's/^/  /' "$skipped_list"
  fi
  echo "tests: ${passed_total} passed, ${failed_total} failed, ${skipped_total} skipped"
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
check_real_home_untouched Release
step_took

if [ "$QUICK" = 1 ]; then
  summary
  exit "$failed"
fi

step "Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
# Only what the stage runs: no benchmark.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARON_SANITIZE=ON -DTESSARON_TESTS=ON \
  -DTESSARON_BENCH=OFF >/dev/null || exit 1
cmake --build build-asan -j"$JOBS" || exit 1
step_took

step "Tests (sanitizers)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_ctest build-asan -LE smoke
unset ASAN_OPTIONS UBSAN_OPTIONS
check_left_empty sanitizer
check_real_home_untouched sanitizer
step_took

step "Windows platform layer (mingw-w64)"
if bash scripts/check-windows-build.sh; then passed_total=$((passed_total + 1)); else failed=1; failed_total=$((failed_total + 1)); fi

step "Fuzzing (${FUZZ_SECONDS}s per target)"
if bash scripts/run-fuzz.sh "$FUZZ_SECONDS"; then passed_total=$((passed_total + 1)); else failed=1; failed_total=$((failed_total + 1)); fi
step_took

summary
exit "$failed"
