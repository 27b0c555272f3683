#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time. Every input kept under
# fuzz/regressions/<target>/ is replayed first; a new crashing input is saved there (keep it in the
# repository so that it stays a regression case) and fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSARON_FUZZ=ON -DTESSARON_GUI=OFF -DTESSARON_TESTS=OFF >/dev/null || exit 1
cmake --build build-fuzz -j"$(nproc)" || exit 1

status=0
for bin in build-fuzz/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  regress="fuzz/regressions/$name"
  work=$(mktemp -d)
  mkdir -p "$regress"
  # Seeds: the sample photos (the fuzzers read only what they need from each).
  seeds=("$work")
  for d in ../shared/samples/jpeg ../shared/samples/raw-structure ../shared/samples/bad ../shared/samples/orientation; do
    [ -d "$d" ] && seeds+=("$d")
  done
  if [ -d "fuzz/seeds/$name" ]; then seeds+=("fuzz/seeds/$name"); fi
  if ls "$regress"/* >/dev/null 2>&1; then
    echo "-- $name: replaying regressions"
    "$bin" -runs=0 "$regress"/* || status=1
  fi
  echo "-- $name: fuzzing for ${SECONDS_PER_TARGET}s"
  if ! "$bin" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=10 -max_len=1048576 \
      -artifact_prefix="$regress/" "${seeds[@]}" >"$work/log" 2>&1; then
    tail -n 40 "$work/log"
    echo "-- $name: FAILED (the input is kept in $regress/)"
    status=1
  else
    grep -E '^(Done|#[0-9]+ +DONE)' "$work/log" | tail -n 1
  fi
  rm -rf "$work"
done
exit "$status"
