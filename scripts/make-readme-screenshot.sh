#!/usr/bin/env bash
# Remakes docs/screenshot.png, the README's picture of the program: the real window under a
# virtual X server, showing the grid on real photos with their badges (stars, colour labels, a
# rejected photo, tagged photos) and burst grouping on for two bursts.
#
#   scripts/make-readme-screenshot.sh [BUILD_DIR]
#
# BUILD_DIR (default build-screenshot) is configured and the program built there when needed.
# Needs Xvfb, xdotool and ImageMagick; the photos come from ../shared (samples and the corpus
# generator), copied into a temporary folder whose .tessaron.json this script writes beforehand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-screenshot}
shared=${TESSARON_SHARED_DIR:-$root/../shared}
out="$root/docs/screenshot.png"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tessaron x11_close_window -j2 >/dev/null
program="$build/src/main/tessaron"
close_window="$build/tests/smoke/x11_close_window"

# A fixed place, so that the breadcrumb in the picture stays the same from one run to the next.
work=${TMPDIR:-/tmp}/tessaron-readme
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/../tests/smoke/xvfb.sh" "$program" "$close_window" "$shared"
fail() {
  echo "make-readme-screenshot: $*" >&2
  exit 1
}

start_xvfb

# The photos, in name order: DSCN0010.jpg, two corpus bursts (IMG_0001..0005 and IMG_0006..0009,
# 200 ms apart within a burst, 7 s between bursts), four camera samples.
folder="$work/Photos/Portfolio"
mkdir -p "$folder" "$work/bin" "$work/cache" "$work/state" "$work/corpus"
python3 "$shared/corpus/make_corpus.py" "$work/corpus" --jpeg 9 --burst 5 >/dev/null 2>&1 || fail "the corpus generator failed"
cp "$work/corpus"/IMG_*.JPG "$folder/"
for f in DSCN0010.jpg Kodak_CX7530.jpg Pentax_K10D.jpg Ricoh_Caplio_RR330.jpg canon_portrait_orientation6.jpg jolla_8mp.jpg; do
  cp "$shared/samples/jpeg/$f" "$folder/"
done
chmod u+w "$folder"/*
photo_count=$(find "$folder" -maxdepth 1 -type f | wc -l)

entry() {  # entry NAME STARS COLOR REJECT TAGGED
  printf '    "%s": {\n      "stars": %s,\n      "color": %s,\n      "reject": %s,\n      "tagged": %s\n    }' "$@"
}
{
  printf '{\n  "entries": {\n'
  entry DSCN0010.jpg 4 3 false false; printf ',\n'
  entry IMG_0001.JPG 5 2 false true; printf ',\n'
  entry IMG_0006.JPG 3 null false false; printf ',\n'
  entry Kodak_CX7530.jpg 1 null true false; printf ',\n'
  entry Pentax_K10D.jpg 5 1 false true; printf ',\n'
  entry Ricoh_Caplio_RR330.jpg 2 4 false false; printf ',\n'
  entry canon_portrait_orientation6.jpg 4 5 false true; printf ',\n'
  entry jolla_8mp.jpg 0 null true false; printf '\n'
  printf '  }\n}'
} >"$folder/.tessaron.json"

cat >"$work/bin/zenity" <<STUB
#!/bin/sh
echo "$folder"
STUB
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"

"$program" >"$work/app.log" 2>&1 &
app_pid=$!
wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --pid "$app_pid" --name '^tessaron$' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { cat "$work/app.log" >&2; fail "no window titled tessaron"; }
sleep 1

# The sidebar's folder row opens the folder the stub picker names.
xdotool mousemove --window "$wid" 130 100
sleep 0.3
xdotool click 1
n=0
for _ in $(seq 600); do
  n=$(find "$work/cache/tessaron/v3" -type f -name '*.jpg' 2>/dev/null | wc -l)
  [ "$n" -ge "$photo_count" ] && break
  sleep 0.2
done
[ "$n" -ge "$photo_count" ] || fail "only $n of $photo_count thumbnails arrived"
xdotool mousemove --window "$wid" 1300 500
sleep 2
import -window "$wid" "$work/ungrouped.png"

# "Grouper rafales", the toolbar's right-most pill (the toolbar spans the central area, 260 to
# 1080, with 14 points of margin; its middle line is at 64).
xdotool mousemove --window "$wid" 1050 64
sleep 0.3
xdotool click 1
sleep 0.3
xdotool mousemove --window "$wid" 1300 500
sleep 2
import -window "$wid" "$work/grouped.png"
# Grouping shows fewer photos: the position in the status bar changes.
status_diff=$(compare -metric AE -crop 300x28+0+872 "$work/ungrouped.png" "$work/grouped.png" null: 2>&1 || true)
[ "${status_diff%% *}" -gt 20 ] 2>/dev/null || fail "grouping did not change the grid (is the pill elsewhere?)"

mkdir -p "$root/docs"
cp "$work/grouped.png" "$out"
"$close_window" "$wid"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null || app_pid=""  # still running: the clean-up ends it
echo "wrote $out"
