#!/usr/bin/env bash
# Culling end to end, with the real program under Xvfb: the sidebar's folder row opens a folder
# that a stub picker returns (sample JPEGs and a burst of five 24-megapixel corpus files); the keys
# Right, 3, Shift+2, X and T rate, label, reject and tag the second photo; closing the window writes
# .tessaron.json and the XMP sidecar; a second run on the same folder shows the same decisions
# and one more T flips the tag back in both files.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=culling
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg" "$SHARED/corpus/make_corpus.py"

start_xvfb

# The folder: four small camera JPEGs and a burst of five frames 200 ms apart. In name order:
# Canon_40D.jpg, DSCN0010.jpg, IMG_0001.JPG ... IMG_0005.JPG, Nikon_D70.jpg.
folder="$work/photos/Sélection"
mkdir -p "$folder" "$work/bin" "$work/cache" "$work/state" "$work/corpus"
for f in Canon_40D.jpg DSCN0010.jpg Nikon_D70.jpg; do cp "$SHARED/samples/jpeg/$f" "$folder/"; done
python3 "$SHARED/corpus/make_corpus.py" "$work/corpus" --jpeg 5 --raw 0 >/dev/null 2>&1 || fail "the corpus generator failed"
cp "$work/corpus"/IMG_000?.JPG "$folder/"
chmod u+w "$folder"/*
photo_count=$(find "$folder" -maxdepth 1 -type f | wc -l)
cat >"$work/bin/zenity" <<STUB
#!/bin/sh
echo "$folder"
STUB
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"

# The sidebar's folder row ("Ouvrir un dossier…"): 8 points in, under the 44-point header, the
# 38-point "DOSSIERS" header and 4 points of space; 28 points high.
open_folder_from_sidebar() {
  xdotool mousemove --window "$wid" 130 100
  sleep 0.3
  xdotool click 1
  # Every photo gets its cache file once decoded; the texture follows within a few frames.
  for _ in $(seq 600); do
    n=$( (find "$work/cache/tessaron/v3" -type f -name '*.jpg' 2>/dev/null || true) | wc -l)
    [ "$n" -ge "$photo_count" ] && break
    sleep 0.2
  done
  [ "$n" -ge "$photo_count" ] || fail "only $n of $photo_count thumbnails were cached"
  # Out of the way of the grid's hover outlines: the (empty) inspector.
  xdotool mousemove --window "$wid" 1300 500
  sleep 2
}

expect_file() {  # expect_file PATH TEXT: the file holds exactly TEXT, without a final line end
  printf '%s' "$2" | cmp -s - "$1" || { echo "--- $1:" >&2; cat "$1" >&2 || true; echo >&2; fail "unexpected content of $1"; }
}

expect_xmp_lines() {  # expect_xmp_lines PRESENT_LINE... ; a line prefixed with ! must be absent
  for line in "$@"; do
    if [ "${line#!}" != "$line" ]; then
      grep -qxF "${line#!}" "$folder/DSCN0010.xmp" && fail "DSCN0010.xmp still holds ${line#!}"
    else
      grep -qxF "$line" "$folder/DSCN0010.xmp" || { cat "$folder/DSCN0010.xmp" >&2; fail "DSCN0010.xmp lacks $line"; }
    fi
  done
  return 0
}

# ---- First run: cull the second photo.
start_program
shot start
open_folder_from_sidebar
shot opened
[ -e "$folder/.tessaron.json" ] && fail "opening the folder wrote a sidecar"
# Once more, so that the thumbnails come from the disk cache as they will after the restart, and
# the two runs' screenshots can be compared pixel for pixel.
open_folder_from_sidebar
key Right
key 3
key shift+2
key x
key t
sleep 1
shot culled
close_program

expect_file "$folder/.tessaron.json" '{
  "entries": {
    "DSCN0010.jpg": {
      "stars": 3,
      "color": 2,
      "reject": true,
      "tagged": true
    }
  }
}'
[ "$(cd "$folder" && ls -- *.xmp)" = DSCN0010.xmp ] || fail "XMP sidecars: $(cd "$folder" && ls -- *.xmp)"
expect_xmp_lines '    xmp:Rating="-1"' '    xmp:Label="Yellow"' '    photomechanic:Tagged="True"'

# ---- Second run: the same folder shows the same decisions.
start_program
open_folder_from_sidebar
key Right
# Same selection, same decisions, same thumbnails: the window comes to look the same as before
# closing (waiting for the screen, not for a fixed time).
shot_until_like "$work/culled.png" reopened 200 || fail "the reopened folder looks different ($diff_pixels pixels differ)"
key t
sleep 1
close_program

expect_file "$folder/.tessaron.json" '{
  "entries": {
    "DSCN0010.jpg": {
      "stars": 3,
      "color": 2,
      "reject": true,
      "tagged": false
    }
  }
}'
expect_xmp_lines '    xmp:Rating="-1"' '    xmp:Label="Yellow"' '!    photomechanic:Tagged="True"'
echo "culling end-to-end test passed"
