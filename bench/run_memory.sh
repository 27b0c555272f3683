#!/usr/bin/env bash
# Resident memory of a big folder after every thumbnail was decoded and the grid scrolled through.
# Usage: bench/run_memory.sh [N] [CORPUS_DIR]   (default 50000 photos, linked to a fresh corpus of
# 12 RAW-like files, whose thumbnails come from their 1620 x 1080 embedded previews)
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${BENCH:-build/bench/tessaron-bench}
n=${1:-50000}
corpus=${2:-}
if [ -z "$corpus" ]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  python3 ../shared/corpus/make_corpus.py "$corpus" --jpeg 0 --raw 12 --sensor-mb 1 >/dev/null
fi
"$BENCH" memory "$n" "$corpus"
