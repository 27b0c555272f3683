#!/usr/bin/env bash
# Memory of the real program under Xvfb (software OpenGL keeps every texture in the process): a
# folder of COUNT photos (links to 24-megapixel corpus JPEGs) is opened, every thumbnail decoded,
# then the loupe steps through the whole folder with → at a looking pace, long enough on each
# photo for its preview to arrive. Prints the resident memory after the pass and its peak, and
# fails above TESSARON_MEMORY_LIMIT_MB (default 600).
# Usage: memory_xvfb.sh PROGRAM CLOSE_WINDOW SHARED_DIR [COUNT (default 60)] [SECONDS_PER_PHOTO (0.4)]
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.
COUNT=${4:-60}
PACE=${5:-0.4}
LIMIT_MB=${TESSARON_MEMORY_LIMIT_MB:-600}

shots_prefix=memory
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/corpus/make_corpus.py"
status_kb() {  # status_kb FIELD: that line of the program's /proc status, in kB
  awk -v f="$1:" '$1 == f { print $2 }' "/proc/$app_pid/status"
}

start_xvfb

# Eight different pictures, linked COUNT times under names in the order they are shown.
mkdir -p "$work/corpus" "$work/photos"
python3 "$SHARED/corpus/make_corpus.py" "$work/corpus" --jpeg 8 --raw 0 >/dev/null 2>&1 || fail "the corpus generator failed"
mapfile -t sources < <(find "$work/corpus" -maxdepth 1 -name '*.JPG' | LC_ALL=C sort)
for i in $(seq 1 "$COUNT"); do
  ln -s "${sources[$(( (i - 1) % ${#sources[@]} ))]}" "$work/photos/$(printf 'IMG_%05d.JPG' "$i")"
done

start_program "$work/photos"
for _ in $(seq 1200); do
  n=$( (find "$HOME/.cache/tessaron/v3" -type f -name '*.jpg' 2>/dev/null || true) | wc -l)
  [ "$n" -ge "$COUNT" ] && break
  sleep 0.2
done
[ "$n" -ge "$COUNT" ] || fail "only $n of $COUNT thumbnails were cached"
xdotool mousemove --window "$wid" 1300 500
sleep 2
shot grid
echo "grid with every thumbnail: RSS $(( $(status_kb VmRSS) / 1024 )) MB"

key Return
sleep 1.5
shot loupe_first
t0=$(date +%s.%N)
for i in $(seq 2 "$COUNT"); do
  xdotool key --clearmodifiers Right
  sleep "$PACE"
  [ "$i" = $(( COUNT / 2 )) ] && shot loupe_middle
done
t1=$(date +%s.%N)
sleep 2
shot loupe_last
rss=$(( $(status_kb VmRSS) / 1024 ))
peak=$(( $(status_kb VmHWM) / 1024 ))
printf 'loupe pass over %d photos in %.1f s: RSS %d MB after it, peak %d MB (limit %d MB)\n' \
  "$COUNT" "$(echo "$t1 - $t0" | bc -l)" "$rss" "$peak" "$LIMIT_MB"
close_program
[ "$rss" -le "$LIMIT_MB" ] || fail "RSS $rss MB after the loupe pass, above $LIMIT_MB MB"
echo "PASS"
