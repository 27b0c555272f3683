#!/usr/bin/env bash
# First screenful of thumbnails in a 2,000-entry folder, beside the decode floor: djpeg -scale 1/8
# over the same 24 files with 2 parallel processes, in the same run.
# Usage: bench/run_firstscreen.sh [CORPUS_DIR]   (default: a fresh corpus of 48 JPEGs)
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${BENCH:-build/bench/tessaron-bench}
corpus=${1:-}
if [ -z "$corpus" ]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  python3 ../shared/corpus/make_corpus.py "$corpus" --jpeg 48 --raw 0 >/dev/null
fi

out=$("$BENCH" firstscreen "$corpus" 2000)
echo "$out"
json=$(tail -n1 <<<"$out")

# The same 24 files the first screen shows: the folder's links cycle through the JPEGs in name order.
mapfile -t files < <(find "$corpus" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) | LC_ALL=C sort | head -n 24)
floor_runs=()
for _ in 1 2 3; do
  t0=$(date +%s.%N)
  printf '%s\0' "${files[@]}" | xargs -0 -n1 -P2 sh -c 'djpeg -scale 1/8 "$0" >/dev/null'
  t1=$(date +%s.%N)
  floor_runs+=("$(echo "($t1 - $t0) * 1000" | bc -l)")
done
floor=$(printf '%s\n' "${floor_runs[@]}" | sort -n | sed -n 2p)
cold=$(python3 -c "import json,sys; print(json.loads(sys.argv[1])['cold_ms'])" "$json")
warm=$(python3 -c "import json,sys; print(json.loads(sys.argv[1])['warm_median_ms'])" "$json")
printf 'djpeg -scale 1/8, 24 files, 2 processes: median of 3 = %.1f ms\n' "$floor"
printf 'first screen cold: %.1f ms = %.2f x djpeg (target <= 1.15)\n' "$cold" "$(echo "$cold / $floor" | bc -l)"
printf 'first screen warm: %.1f ms (target <= 50 ms)\n' "$warm"
