#!/usr/bin/env bash
# Viewing end to end, with the real program under Xvfb, on a folder holding one burst of five
# frames: a double click opens the burst in the loupe; the wheel zooms; "Hautes" lays the clipping
# overlay; R, a drag of the bottom-right handle and Enter crop the first frame; C compares the
# burst, Right moves to the second frame and "✓ Garder cette photo" rejects the four others.
# Once the window is closed, exiftool reads the crop (crs:HasCrop, crs:CropLeft...) and the
# rejected frames' ratings; a second run shows the crop in the grid.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=viewing
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/corpus/make_corpus.py"
command -v exiftool >/dev/null || fail "exiftool is needed to read the sidecars back"

start_xvfb
folder="$work/photos/Rafale"
mkdir -p "$work/cache" "$work/state"
corpus_folder "$folder" 5
chmod u+w "$folder"/*
export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"

wait_for_thumbnails() {
  for _ in $(seq 600); do
    n=$( (find "$work/cache/tessaron" -type f -name '*.jpg' 2>/dev/null || true) | wc -l)
    [ "$n" -ge 5 ] && break
    sleep 0.2
  done
  [ "$n" -ge 5 ] || fail "only $n of 5 thumbnails were cached"
  sleep 1
}

# The window is 1400 x 900: the central area runs from x 260 to 1080 and from y 84 to 748, the
# filmstrip from y 748 to 872 over the whole width. The cards fill the width in three columns,
# about 256 points wide and 266 apart; the first card's picture runs from (269, 135) to (524, 306).
start_program "$folder/IMG_0001.JPG"
wait_for_thumbnails
shot grid
# The picture inside the first card (IMG_0001) and inside the fifth (IMG_0005), 18 x 11 samples:
# the two frames show the same picture, until the first one is cropped. The fifth card's picture
# runs from (535, 427) to (790, 598).
card_difference() {  # card_difference SHOT: RMSE between the two cards' pictures, from 0 to 1
  convert "$work/$1.png" -crop 180x110+306+165 +repage -scale '18x11!' "$work/first_card.png"
  convert "$work/$1.png" -crop 180x110+573+457 +repage -scale '18x11!' "$work/fifth_card.png"
  require_drawn "$work/$1.png" 180x110+306+165
  require_drawn "$work/$1.png" 180x110+573+457
  compare -metric RMSE "$work/first_card.png" "$work/fifth_card.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true
}
before=$(card_difference grid)
awk -v d="$before" 'BEGIN { exit !(d < 0.02) }' || fail "the first and fifth cards differ before any crop ($before)"
xdotool mousemove --window "$wid" 368 192
sleep 0.3
# Both clicks from one xdotool: started once per click, the tool takes longer than the toolkit's
# double-click time (0.3 s) on a busy machine. 80 ms apart, each press and release gets a frame.
xdotool click --repeat 2 --delay 80 1
sleep 3   # the preview, once the photo has rested
shot loupe
# The filmstrip follows the open burst: its title "RAFALE" in accent blue (the list's "PELLICULE"
# is grey).
burst_title=$(convert "$work/loupe.png" -crop 70x22+8+749 +repage -fuzz 20% -fill black +opaque '#6EA8FF' \
  -fill white -opaque '#6EA8FF' -format '%[fx:mean]' info:)
awk -v m="$burst_title" 'BEGIN { exit !(m > 0.01) }' || fail "the double click did not open the burst in the loupe"
# Three notches of the wheel over the middle of the picture.
xdotool mousemove --window "$wid" 670 416
sleep 0.3
xdotool click --repeat 3 --delay 100 4
sleep 0.5
shot zoomed
# "Hautes": the second toggle, 16 points in from the area's right edge, 26 below the first.
click_at 1015 137
shot highlights
xdotool mousemove --window "$wid" 1015 137
xdotool click 1   # off again
sleep 0.3

# R: the crop tool, the picture whole (3:2 fitted into 820 x 664: 820 x 547, from y 142 to 689).
xdotool mousemove --window "$wid" 670 416
key r
shot crop
xdotool mousemove --window "$wid" 1076 686
sleep 0.3
xdotool mousedown 1
sleep 0.2
# One xdotool for the whole path: a start of the tool per step takes a third of a second here.
path=()
for i in $(seq 1 20); do path+=(mousemove --window "$wid" $((1076 - i * 9)) $((686 - i * 6)) sleep 0.03); done
xdotool "${path[@]}"
sleep 0.2
xdotool mouseup 1
sleep 0.3
shot cropping
key Return
shot cropped

# C compares the burst (four slots); Right: the second frame; keep it.
key c
key Right
sleep 1
shot compare
click_at 1311 762         # "✓ Garder cette photo"
shot kept
xdotool mousemove --window "$wid" 700 890
close_program

for f in "$folder"/IMG_000?.xmp; do echo "$(basename "$f"): $(exiftool -s3 -XMP-xmp:Rating -XMP-crs:HasCrop "$f" | tr '\n' ' ')"; done
[ -e "$folder/IMG_0001.xmp" ] || fail "no XMP sidecar for the cropped frame"
has_crop=$(exiftool -s3 -XMP-crs:HasCrop "$folder/IMG_0001.xmp")
right=$(exiftool -s3 -XMP-crs:CropRight "$folder/IMG_0001.xmp")
bottom=$(exiftool -s3 -XMP-crs:CropBottom "$folder/IMG_0001.xmp")
left=$(exiftool -s3 -XMP-crs:CropLeft "$folder/IMG_0001.xmp")
echo "IMG_0001: HasCrop $has_crop, left $left, right $right, bottom $bottom"
[ "$has_crop" = "True" ] || fail "crs:HasCrop is '$has_crop'"
# The handle was dragged 180 of 820 points left and 120 of 547 up.
awk -v r="$right" -v b="$bottom" -v l="$left" 'BEGIN { exit !(r > 0.7 && r < 0.85 && b > 0.7 && b < 0.85 && l < 0.01) }' ||
  fail "unexpected crop"
for n in 1 3 4 5; do
  rating=$(exiftool -s3 -XMP-xmp:Rating "$folder/IMG_000$n.xmp" 2>/dev/null || true)
  [ "$rating" = "-1" ] || fail "IMG_000$n is not rejected (rating '$rating')"
done
if [ -e "$folder/IMG_0002.xmp" ]; then
  rating=$(exiftool -s3 -XMP-xmp:Rating "$folder/IMG_0002.xmp")
  [ "$rating" != "-1" ] || fail "the kept frame was rejected"
fi

# A second run: the first card shows the crop.
start_program "$folder"
sleep 3
xdotool mousemove --window "$wid" 700 890
sleep 1
shot restart
close_program
after=$(card_difference restart)
echo "first and fifth cards: RMSE $before before the crop, $after after the restart"
awk -v d="$after" 'BEGIN { exit !(d > 0.04) }' || fail "the grid does not show the crop after a restart ($after)"
echo "viewing end to end: ok"
