#!/usr/bin/env bash
# Transfers against their reference tools, same files, same run; medians of 5 with the raw times
# and the ratios:
#   copy    tessaron-bench copy DIR      vs  cp --preserve=timestamps (target <= 1.2)
#   export  tessaron-bench export FILE   vs  djpeg | cjpeg -quality 85 -sample 1x1
#                                             ("Origine" <= 1.0, "2048" <= 1.2)
#   ingest  tessaron-bench ingest DIR    vs  cp into both folders (target <= 1.25)
#   rename  tessaron-bench rename 5000   (own budgets: unchanged plan <= 1 ms, re-plan <= 16 ms,
#                                          run_rename <= 1 s)
#
#   bench/run_transfer.sh [BENCH_BINARY] [--keep-corpus DIR]
#
# The corpora are made by make_corpus.py under a temporary folder (or DIR), never in the
# repository: about 1.1 GB of 24 MP JPEG files for copy and export, 300 files (~1.5 GB) of JPEG
# and RAW-like files for ingest.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
bench="$repo/build/bench/tessaron-bench"
if [[ $# -gt 0 && "$1" != --* ]]; then bench="$1"; shift; fi
work="" keep=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --keep-corpus) work="$2"; keep=1; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
shared="${TESSARON_SHARED_DIR:-$repo/../shared}"
[[ -x "$bench" ]] || { echo "no bench binary at $bench" >&2; exit 2; }
for tool in djpeg cjpeg cp; do command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }; done
runs=5

if [[ -z "$work" ]]; then work="$(mktemp -d "${TMPDIR:-/tmp}/tessaron-transfer-bench.XXXXXX")"; fi
mkdir -p "$work"
if [[ $keep -eq 0 ]]; then trap 'rm -rf "$work"' EXIT; fi
[[ -d "$work/copy" ]] || python3 "$shared/corpus/make_corpus.py" "$work/copy" --jpeg 120 --raw 0 >/dev/null
[[ -d "$work/ingest" ]] || python3 "$shared/corpus/make_corpus.py" "$work/ingest" --jpeg 60 --raw 240 --sensor-mb 1 >/dev/null
photo="$(find "$work/copy" -maxdepth 1 -name '*.JPG' | sort | head -n 1)"
echo "copy corpus: $(find "$work/copy" -type f | wc -l) files, $(du -sm "$work/copy" | cut -f1) MB"
echo "ingest corpus: $(find "$work/ingest" -type f | wc -l) files, $(du -sm "$work/ingest" | cut -f1) MB"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t) ? "PASS" : "FAIL" }'; }
json_field() { python3 -c 'import json,sys; d=json.loads(sys.stdin.readlines()[-1]); print(eval("d"+sys.argv[1]))' "$1"; }

# Every corpus file read once first: neither side's first run pays for filling the page cache.
cat "$work"/copy/* "$work"/ingest/* >/dev/null

# Reference runs, each on the same files, into a fresh folder removed afterwards.
ref_copy=() ref_export=() ref_ingest=()
for ((r = 0; r < runs; r++)); do
  out="$work/ref-out"; rm -rf "$out"; mkdir -p "$out"
  t0="$(now)"; cp --preserve=timestamps "$work"/copy/* "$out"/; t1="$(now)"
  ref_copy+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  rm -rf "$out"; mkdir -p "$out"
  t0="$(now)"; djpeg "$photo" | cjpeg -quality 85 -sample 1x1 >"$out/x.jpg"; t1="$(now)"
  ref_export+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  rm -rf "$out"; mkdir -p "$out/main" "$out/backup"
  t0="$(now)"; cp --preserve=timestamps "$work"/ingest/* "$out/main"/; cp --preserve=timestamps "$work"/ingest/* "$out/backup"/; t1="$(now)"
  ref_ingest+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  rm -rf "$out"
done
m_ref_copy="$(median "${ref_copy[@]}")"
m_ref_export="$(median "${ref_export[@]}")"
m_ref_ingest="$(median "${ref_ingest[@]}")"

copy_out="$("$bench" copy "$work/copy")"
export_out="$("$bench" export "$photo")"
ingest_out="$("$bench" ingest "$work/ingest")"
rename_out="$("$bench" rename 5000)"

m_copy="$(json_field '["median_s"]' <<<"$copy_out")"
m_origin="$(json_field '["origine"]["median_s"]' <<<"$export_out")"
m_2048="$(json_field '["2048"]["median_s"]' <<<"$export_out")"
m_ingest="$(json_field '["median_s"]' <<<"$ingest_out")"

echo
echo "$copy_out" | head -n -1
echo "cp --preserve=timestamps runs (s): ${ref_copy[*]}  median $m_ref_copy"
r="$(ratio "$m_copy" "$m_ref_copy")"; echo "copy: tessaron $m_copy s, cp $m_ref_copy s, ratio $r (target <= 1.2) $(verdict "$r" 1.2)"
echo
echo "$export_out" | head -n -1
echo "djpeg | cjpeg runs (s): ${ref_export[*]}  median $m_ref_export"
r="$(ratio "$m_origin" "$m_ref_export")"; echo "export Origine: tessaron $m_origin s, pipeline $m_ref_export s, ratio $r (target <= 1.0) $(verdict "$r" 1.0)"
r="$(ratio "$m_2048" "$m_ref_export")"; echo "export 2048: tessaron $m_2048 s, pipeline $m_ref_export s, ratio $r (target <= 1.2) $(verdict "$r" 1.2)"
echo
echo "$ingest_out" | head -n -1
echo "cp into both folders runs (s): ${ref_ingest[*]}  median $m_ref_ingest"
r="$(ratio "$m_ingest" "$m_ref_ingest")"; echo "ingest: tessaron $m_ingest s, cp x2 $m_ref_ingest s, ratio $r (target <= 1.25) $(verdict "$r" 1.25)"
echo
echo "$rename_out" | head -n -1
m_unchanged="$(json_field '["unchanged_median_s"]' <<<"$rename_out")"
m_unchanged_copy="$(json_field '["unchanged_with_copy_median_s"]' <<<"$rename_out")"
m_replan="$(json_field '["replan_median_s"]' <<<"$rename_out")"
m_run_rename="$(json_field '["run_rename_median_s"]' <<<"$rename_out")"
echo "rename unchanged plan: $m_unchanged s (budget 0.001) $(verdict "$m_unchanged" 0.001);" \
  "with the targets copied first: $m_unchanged_copy s $(verdict "$m_unchanged_copy" 0.001)"
echo "rename re-plan: $m_replan s (budget 0.016) $(verdict "$m_replan" 0.016)"
echo "run_rename: $m_run_rename s (budget 1) $(verdict "$m_run_rename" 1)"
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$m_ref_copy" "$m_ref_export" "$m_ref_ingest" <<PY
import json, sys
c = json.loads("""$(tail -n 1 <<<"$copy_out")""")
e = json.loads("""$(tail -n 1 <<<"$export_out")""")
i = json.loads("""$(tail -n 1 <<<"$ingest_out")""")
n = json.loads("""$(tail -n 1 <<<"$rename_out")""")
rc, re_, ri = map(float, sys.argv[1:4])
print(json.dumps({
  "copy": {"median_s": c["median_s"], "reference_s": rc, "ratio": c["median_s"] / rc},
  "export_origine": {"median_s": e["origine"]["median_s"], "reference_s": re_, "ratio": e["origine"]["median_s"] / re_},
  "export_2048": {"median_s": e["2048"]["median_s"], "reference_s": re_, "ratio": e["2048"]["median_s"] / re_},
  "ingest": {"median_s": i["median_s"], "reference_s": ri, "ratio": i["median_s"] / ri},
  "rename": {k: n[k] for k in ("unchanged_median_s", "unchanged_with_copy_median_s", "replan_median_s",
                               "run_rename_median_s")},
}))
PY
