#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time. Every input kept under
# fuzz/regressions/<target>/ is replayed first; a new crashing input is saved there (keep it in the
# repository so that it stays a regression case) and fails the run. Progress is printed every
# PROGRESS_SECONDS (default 15) while a target runs, so a long run never looks stuck.
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
PROGRESS_SECONDS=${PROGRESS_SECONDS:-15}
shared=${TESSARON_SHARED_DIR:-../shared}

echo "-- building the fuzz targets with clang (instrumented; a few minutes on a fresh build)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSARON_FUZZ=ON -DTESSARON_GUI=OFF -DTESSARON_TESTS=OFF >/dev/null || exit 1
cmake --build build-fuzz -j"$(nproc)" || exit 1

targets=()
for bin in build-fuzz/fuzz/fuzz_*; do
  [ -x "$bin" ] && targets+=("$bin")
done
count=${#targets[@]}
echo "-- $count targets, ${SECONDS_PER_TARGET}s each: about $(((count * SECONDS_PER_TARGET + 59) / 60)) min"

# The last status line libFuzzer wrote ("#RUNS ... cov: ... exec/s: ..."), shortened; before the
# first one it is still reading its seed inputs.
last_status() {
  local line
  line=$(grep -aE '^#[0-9]+' "$1" 2>/dev/null | tail -n 1 | sed -E 's/[[:space:]]+/ /g' | cut -c1-100)
  echo "${line:-(reading the seed inputs)}"
}

status=0
index=0
for bin in "${targets[@]}"; do
  index=$((index + 1))
  name=$(basename "$bin")
  regress="fuzz/regressions/$name"
  work=$(mktemp -d)
  mkdir -p "$regress"
  # Seeds: the sample photos (the fuzzers read only what they need from each).
  seeds=("$work")
  for d in "$shared"/samples/jpeg "$shared"/samples/raw-structure "$shared"/samples/bad "$shared"/samples/orientation; do
    [ -d "$d" ] && seeds+=("$d")
  done
  if [ -d "fuzz/seeds/$name" ]; then seeds+=("fuzz/seeds/$name"); fi
  if ls "$regress"/* >/dev/null 2>&1; then
    echo "-- [$index/$count] $name: replaying regressions"
    "$bin" -runs=0 "$regress"/* >"$work/replay.log" 2>&1 || { tail -n 40 "$work/replay.log"; status=1; }
  fi
  echo "-- [$index/$count] $name: fuzzing for ${SECONDS_PER_TARGET}s"
  "$bin" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=10 -max_len=1048576 \
    -artifact_prefix="$regress/" "${seeds[@]}" >"$work/log" 2>&1 &
  pid=$!
  started=$SECONDS
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    elapsed=$((SECONDS - started))
    if [ $((elapsed % PROGRESS_SECONDS)) -eq 0 ] && kill -0 "$pid" 2>/dev/null; then
      echo "   $name: ${elapsed}/${SECONDS_PER_TARGET}s  $(last_status "$work/log")"
    fi
  done
  if ! wait "$pid"; then
    tail -n 40 "$work/log"
    echo "-- [$index/$count] $name: FAILED (the input is kept in $regress/)"
    status=1
  else
    echo "-- [$index/$count] $name: ok  $(grep -aE '^(Done|#[0-9]+ +DONE)' "$work/log" | tail -n 1)"
  fi
  rm -rf "$work"
done
exit "$status"
