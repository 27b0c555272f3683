#!/usr/bin/env bash
# Local-AI benchmark: makes one 24-megapixel corpus JPEG in a temporary folder (removed at the
# end) and runs `tessaron-bench ai` on it. The reference tools (cjpeg, djpeg) are run by the
# benchmark itself, alternating with the measured code, so both see the same machine load.
#
#   bench/run_ai.sh [BENCH_BINARY] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
bench="${1:-$repo/build/bench/tessaron-bench}"
runs="${2:-15}"
shared="${TESSARON_SHARED_DIR:-$repo/../shared}"
for tool in python3 cjpeg djpeg; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
[[ -x "$bench" ]] || { echo "no bench binary at $bench" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$shared/corpus/make_corpus.py" "$work" --jpeg 1 --raw 0 >/dev/null
cat "$work"/*.JPG >/dev/null  # in the page cache before any timing
echo "== load average: $(cut -d' ' -f1-3 /proc/loadavg) (shared machine, 2 cores)"
"$bench" ai "$work/IMG_0001.JPG" "$runs"
"$bench" ai-frames 12
