#!/usr/bin/env bash
# EXIF summaries of a generated folder: tessaron-bench exif against `exiv2 -pt` over the same
# files, in the same run. Target: tessaron's wall time at most half of exiv2's.
#
#   bench/run_exif.sh [BENCH_BINARY] [--jpeg N] [--raw M] [--sensor-mb S] [--runs R]
#
# The corpus (camera-like JPEG files and RAW-like TIFF files with large sensor data) is made in a
# temporary folder by make_corpus.py and removed at the end. Both tools are run R times (5 by
# default) after one untimed warm-up each, so that both read from the page cache; the medians
# of the whole runs are compared (PASS/FAIL). Starting a process costs the same to both and can
# dominate a small corpus on a loaded machine, so the cost of starting /bin/true is measured in
# the same rounds and the ratio net of it is printed too, for information.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
bench="$repo/build/bench/tessaron-bench"
if [[ $# -gt 0 && "$1" != --* ]]; then bench="$1"; shift; fi
jpeg=48 raw=24 sensor=20 runs=5
while [[ $# -gt 0 ]]; do
  case "$1" in
    --jpeg) jpeg="$2"; shift 2 ;;
    --raw) raw="$2"; shift 2 ;;
    --sensor-mb) sensor="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
shared="${TESSARON_SHARED_DIR:-$repo/../shared}"
[[ -x "$bench" ]] || { echo "no bench binary at $bench" >&2; exit 2; }
command -v exiv2 >/dev/null || { echo "exiv2 is not installed" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaron-exif-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 "$shared/corpus/make_corpus.py" "$work/photos" --jpeg "$jpeg" --raw "$raw" --sensor-mb "$sensor" >/dev/null
mapfile -d '' files < <(find "$work/photos" -maxdepth 1 -type f -print0 | sort -z)
echo "corpus: ${#files[@]} files, $(du -sm "$work/photos" | cut -f1) MB"

now() { date +%s.%N; }
# Wall time of one run of the command, in seconds.
time_one() {
  local t0 t1
  t0="$(now)"
  "$@" >/dev/null 2>&1 || true
  t1="$(now)"
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }' 
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

"$bench" exif "$work/photos" >"$work/tessaron.jsonl"
exiv2 -pt "${files[@]}" >/dev/null 2>&1 || true

ours=() theirs=() base=()
for ((r = 0; r < runs; r++)); do
  ours+=("$(time_one "$bench" exif "$work/photos")")
  theirs+=("$(time_one exiv2 -pt "${files[@]}")")
  base+=("$(time_one /bin/true)")
done
m_ours="$(median "${ours[@]}")"
m_theirs="$(median "${theirs[@]}")"
m_base="$(median "${base[@]}")"

echo "last line of tessaron-bench: $(tail -n 1 "$work/tessaron.jsonl")"
echo "tessaron-bench exif runs (s): ${ours[*]}"
echo "exiv2 -pt runs (s):           ${theirs[*]}"
echo "/bin/true runs (s):           ${base[*]}"
ratio="$(awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN { printf "%.4f\n", a / b }')"
printf 'median: tessaron %.4f s, exiv2 %.4f s, ratio %.3f (target <= 0.5)\n' "$m_ours" "$m_theirs" "$ratio"
awk -v a="$m_ours" -v b="$m_theirs" -v t="$m_base" 'BEGIN {
  if (b - t > 0) printf "net of process start (%.4f s): tessaron %.4f s, exiv2 %.4f s, ratio %.3f\n", t, a - t, b - t, (a - t) / (b - t) }'
if awk -v r="$ratio" 'BEGIN { exit !(r <= 0.5) }'; then echo "PASS"; else echo "FAIL"; exit 1; fi
