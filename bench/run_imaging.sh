#!/usr/bin/env bash
# Imaging benchmark: generates a corpus of 24-megapixel JPEG files and RAW-like files, then runs
# in one go
#   - tessaron-bench thumbs on the JPEG folder (cold, then warm) and on the RAW folder,
#   - djpeg -scale 1/8 over every JPEG, two processes at a time,
#   - vipsthumbnail (384 pixels) over every JPEG, two processes at a time,
#   - tessaron-bench previews on the JPEG folder and djpeg -scale 1/2 on the same files one by one,
# and prints the ratios to the targets. The machine is shared: the runs that are compared with each
# other alternate over ROUNDS rounds and their medians are compared, so that a change of the
# outside load between two runs does not decide the ratio. Every timed run reads files the page
# cache already holds (each folder is read once beforehand).
#
#   bench/run_imaging.sh [BUILD_DIR]      (default: build)
# Environment: JPEGS (48), RAWS (24), PREVIEWS (12: how many JPEGs get a preview timed), ROUNDS (3),
# ONLY=previews to run the preview comparison alone (no RAW files, no thumbnails, no vipsthumbnail).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BENCH="$BUILD/bench/tessaron-bench"
JPEGS=${JPEGS:-48}
RAWS=${RAWS:-24}
PREVIEWS=${PREVIEWS:-12}
ROUNDS=${ROUNDS:-3}
ONLY=${ONLY:-}
case "$ONLY" in
  ''|previews) ;;
  *) echo "ONLY must be empty or 'previews'" >&2; exit 2 ;;
esac
if [ "$ONLY" = previews ]; then RAWS=0; JPEGS=$PREVIEWS; fi
for tool in python3 djpeg $([ "$ONLY" = previews ] || echo vipsthumbnail); do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
[ -x "$BENCH" ] || { echo "build tessaron-bench first ($BENCH)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== corpus: $JPEGS JPEG and $RAWS RAW-like files in $work"
python3 ../shared/corpus/make_corpus.py "$work/jpeg" --jpeg "$JPEGS" --raw 0
[ "$ONLY" = previews ] || python3 ../shared/corpus/make_corpus.py "$work/raw" --jpeg 0 --raw "$RAWS"

now() { date +%s.%N; }
preload() { cat "$1"/* >/dev/null; }
json_field() { python3 -c 'import json,sys; d=json.loads(sys.argv[1]); v=d
for k in sys.argv[2].split("."): v=v[k]
print(v)' "$1" "$2"; }
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
median() { python3 -c "import statistics,sys; print(statistics.median(float(x) for x in sys.argv[1:]))" "$@"; }
# CPU seconds (user + system) of a command and the children it waited for, written to $1.
cpu_of() { local out=$1; shift; /usr/bin/time -f '%U %S' -o "$out.rusage" "$@"; awk '{print $1 + $2}' "$out.rusage" >"$out"; }

cold_s=(); cold_cpu=(); warm_rate=(); djpeg8=(); djpeg8_cpu=(); rss=()
if [ "$ONLY" != previews ]; then
for round in $(seq 1 "$ROUNDS"); do
  echo
  echo "== round $round/$ROUNDS: tessaron-bench thumbs (JPEG)"
  preload "$work/jpeg"
  cpu_of "$work/cpu_bench" "$BENCH" thumbs "$work/jpeg" | tee "$work/thumbs_jpeg.txt"
  j=$(tail -n1 "$work/thumbs_jpeg.txt")
  cold_s+=("$(json_field "$j" cold.seconds)")
  warm_rate+=("$(json_field "$j" warm.photos_per_s)")
  rss+=("$(json_field "$j" peak_rss_mb)")
  cold_cpu+=("$(cat "$work/cpu_bench")")

  echo
  echo "== round $round/$ROUNDS: djpeg -scale 1/8, 2 processes"
  t0=$(now)
  cpu_of "$work/cpu_djpeg" sh -c "find '$work/jpeg' -name '*.JPG' -print0 | xargs -0 -P 2 -n 1 djpeg -scale 1/8 -outfile /dev/null"
  djpeg8+=("$(python3 -c "print($(now) - $t0)")")
  djpeg8_cpu+=("$(cat "$work/cpu_djpeg")")
  echo "$JPEGS files in ${djpeg8[-1]} s (CPU ${djpeg8_cpu[-1]} s)"
done

echo
echo "== tessaron-bench thumbs (RAW)"
preload "$work/raw"
"$BENCH" thumbs "$work/raw" | tee "$work/thumbs_raw.txt"
thumbs_raw=$(tail -n1 "$work/thumbs_raw.txt")

echo
echo "== vipsthumbnail --size 384, 2 processes"
mkdir -p "$work/vips"
preload "$work/jpeg"
t0=$(now)
find "$work/jpeg" -name '*.JPG' -print0 | xargs -0 -P 2 -n 1 vipsthumbnail --size 384 -o "$work/vips/%s.jpg"
vips=$(python3 -c "print($(now) - $t0)")
echo "$JPEGS files in ${vips} s"
fi

preview_median=(); djpeg2_median=(); preview_rss=(); preview_ratio=(); split_decode=(); split_resample=()
preview_cpu=(); djpeg2_cpu=()
preload "$work/jpeg"
for round in $(seq 1 "$ROUNDS"); do
  echo
  echo "== round $round/$ROUNDS: tessaron-bench previews ($PREVIEWS JPEG files)"
  "$BENCH" previews "$work/jpeg" "$PREVIEWS" | tee "$work/previews.txt"
  p=$(tail -n1 "$work/previews.txt")
  preview_median+=("$(json_field "$p" median_ms)")
  preview_rss+=("$(json_field "$p" peak_rss_mb)")
  split_decode+=("$(json_field "$p" split_decode_cpu_median_ms)")
  split_resample+=("$(json_field "$p" split_resample_cpu_median_ms)")
  preview_cpu+=("$(json_field "$p" cpu_ms_per_photo)")

  echo
  echo "== round $round/$ROUNDS: djpeg -scale 1/2, one file at a time ($PREVIEWS JPEG files)"
  times=(); cpus=()
  for f in $(find "$work/jpeg" -name '*.JPG' | sort | head -n "$PREVIEWS"); do
    t0=$(now)
    cpu_of "$work/cpu_djpeg2" djpeg -scale 1/2 -outfile /dev/null "$f"
    times+=("$(python3 -c "print(($(now) - $t0) * 1000)")")
    cpus+=("$(python3 -c "print($(cat "$work/cpu_djpeg2") * 1000)")")
  done
  djpeg2_cpu+=("$(median "${cpus[@]}")")
  djpeg2_median+=("$(median "${times[@]}")")
  preview_ratio+=("$(ratio "${preview_median[-1]}" "${djpeg2_median[-1]}")")
  echo "median ${djpeg2_median[-1]} ms; this round's ratio ${preview_ratio[-1]} (load average $(cut -d' ' -f1 /proc/loadavg))"
done

pm=$(median "${preview_median[@]}"); d2=$(median "${djpeg2_median[@]}")
preview_line() {
  printf 'preview of a 24 MP JPEG: median %.1f ms vs djpeg 1/2 %.1f ms -> ratio %s (target <= 1.10)\n' \
    "$pm" "$d2" "$(ratio "$pm" "$d2")"
  printf '  rounds, ms: %s vs %s; ratios per round: %s\n' "${preview_median[*]}" "${djpeg2_median[*]}" "${preview_ratio[*]}"
  # Two threads do the work: the CPU time is higher than the decode alone, the wait shorter.
  printf '  CPU ms per photo (median of rounds): %.1f (all threads) vs djpeg %.1f (10 ms resolution)\n' \
    "$(median "${preview_cpu[@]}")" "$(median "${djpeg2_cpu[@]}")"
  printf '  one thread, CPU ms (median of rounds): decode %.1f, resampling %.1f\n' \
    "$(median "${split_decode[@]}")" "$(median "${split_resample[@]}")"
}
if [ "$ONLY" = previews ]; then
  echo
  echo "== results, medians of $ROUNDS rounds (load average now: $(cut -d' ' -f1-3 /proc/loadavg); shared machine, 2 cores)"
  preview_line
  python3 -c "import json; print(json.dumps({'rounds': $ROUNDS, 'preview_median_ms': $pm, 'djpeg_scale_1_2_median_ms': $d2,
    'preview_ratio': $pm / $d2, 'preview_rounds_ms': [$(IFS=,; echo "${preview_median[*]}")], 'djpeg_rounds_ms': [$(IFS=,; echo "${djpeg2_median[*]}")]}))"
  exit 0
fi

c_s=$(median "${cold_s[@]}"); c_cpu=$(median "${cold_cpu[@]}"); d8=$(median "${djpeg8[@]}"); d8_cpu=$(median "${djpeg8_cpu[@]}")
w=$(median "${warm_rate[@]}")
raw_median=$(json_field "$thumbs_raw" cold.raw.median_ms)
raw_bytes=$(json_field "$thumbs_raw" cold.raw.max_bytes_read)
rss_max=$(python3 -c "print(max(float(x) for x in '${rss[*]} ${preview_rss[*]} $(json_field "$thumbs_raw" peak_rss_mb)'.split()))")

echo
echo "== results, medians of $ROUNDS rounds (load average now: $(cut -d' ' -f1-3 /proc/loadavg); shared machine, 2 cores)"
printf 'cold JPEG thumbnails: %.3f s vs djpeg 1/8 %.3f s -> ratio %s (target <= 1.10); vipsthumbnail %.3f s\n' \
  "$c_s" "$d8" "$(ratio "$c_s" "$d8")" "$vips"
# Under outside load, eight threads get a larger share of the two cores than two processes do, so
# the CPU time is shown as well (ours includes the five warm passes and the program's start-up).
printf '  CPU time: tessaron-bench %.2f s vs djpeg %.2f s -> ratio %s\n' "$c_cpu" "$d8_cpu" "$(ratio "$c_cpu" "$d8_cpu")"
printf 'warm thumbnails: %.0f photos/s (target >= 1500); rounds: %s\n' "$w" "${warm_rate[*]}"
printf 'RAW-like thumbnails: median %.2f ms (target <= 15), at most %.2f MiB read per file (limit 9)\n' \
  "$raw_median" "$(python3 -c "print($raw_bytes / 1048576)")"
preview_line
printf 'peak RSS: %.0f MB at most (target <= 300, eight workers)\n' "$rss_max"
python3 -c "import json; print(json.dumps({'rounds': $ROUNDS, 'cold_jpeg_s': $c_s, 'djpeg_scale_1_8_s': $d8, 'cold_ratio': $c_s / $d8,
  'cold_cpu_s': $c_cpu, 'djpeg_scale_1_8_cpu_s': $d8_cpu, 'cold_cpu_ratio': $c_cpu / $d8_cpu, 'vipsthumbnail_s': $vips,
  'warm_photos_per_s': $w, 'raw_thumb_median_ms': $raw_median, 'raw_max_bytes_read': $raw_bytes,
  'preview_median_ms': $pm, 'djpeg_scale_1_2_median_ms': $d2, 'preview_ratio': $pm / $d2, 'peak_rss_mb': $rss_max}))"
