#!/usr/bin/env bash
# The loupe's real pixels, with the real program under Xvfb, on three 24-megapixel corpus JPEGs:
# Z with the pointer at the middle of the picture shows the file's own pixels at 1:1 (a patch of
# the screenshot equals the same patch of djpeg's full-size decode), and Right keeps 1:1 on the
# next photo (its patch equals its own decode's). The enlarged 2400-pixel preview would not pass:
# the check is run against it too and must fail there. Then B and K keep one frame of the burst
# the three files make, and the two others are rejected in their sidecars.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=zoom
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/corpus/make_corpus.py"
command -v djpeg >/dev/null || fail "djpeg (libjpeg-turbo-progs) is needed for the reference decode"

start_xvfb
folder="$work/photos/Zoom"
mkdir -p "$work/cache" "$work/state"
corpus_folder "$folder" 3
export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"

# The window is 1400 x 900: the central area runs from x 260 to 1080 and from y 84 to 748, its
# middle at (670, 416). At 1:1 with the pointer there, file pixel (3000 + dx, 2000 + dy) of a
# 6000 x 4000 file lands on window pixel (670 + dx, 416 + dy).
PATCH=160
sx=$((670 - PATCH / 2)); sy=$((416 - PATCH / 2))
fx=$((3000 - PATCH / 2)); fy=$((2000 - PATCH / 2))

# RMSE (0..1) between the window patch of SHOT and the same patch of REFERENCE (a PPM of the
# whole upright picture), at the best of the offsets -1..1 on each axis (the rounding of the
# picture's place to whole pixels).
patch_difference() {  # patch_difference SHOT REFERENCE
  convert "$work/$1.png" -crop "${PATCH}x${PATCH}+${sx}+${sy}" +repage "$work/$1_patch.png"
  require_drawn "$work/$1.png" "${PATCH}x${PATCH}+${sx}+${sy}"
  local best=1 d ox oy
  for oy in -1 0 1; do
    for ox in -1 0 1; do
      convert "$2" -crop "${PATCH}x${PATCH}+$((fx + ox))+$((fy + oy))" +repage "$work/ref_patch.png"
      d=$(compare -metric RMSE "$work/$1_patch.png" "$work/ref_patch.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
      best=$(awk -v a="$best" -v b="$d" 'BEGIN { print (b + 0 < a + 0) ? b : a }')
    done
  done
  echo "$best"
}

for n in 1 2; do djpeg -outfile "$work/full$n.ppm" "$folder/IMG_000$n.JPG" || fail "djpeg failed"; done
# The preview the loupe shows at fit, enlarged back to full size: what 1:1 looked like before.
convert "$work/full1.ppm" -resize 2400x2400 -resize 6000x4000\! "$work/enlarged1.ppm"

start_program "$folder/IMG_0001.JPG"
key Return
sleep 3   # the preview, once the photo has rested
shot fit
xdotool mousemove --window "$wid" 670 416
sleep 0.3
key z
sleep 3   # the region decode of a 24 MP file, under software rendering on a loaded machine
shot one_to_one
d1=$(patch_difference one_to_one "$work/full1.ppm")
e1=$(patch_difference one_to_one "$work/enlarged1.ppm")
echo "IMG_0001 at 1:1: patch RMSE $d1 against the file, $e1 against the enlarged preview"
awk -v d="$d1" 'BEGIN { exit !(d < 0.01) }' || fail "Z does not show the file's own pixels (RMSE $d1)"
awk -v d="$d1" -v e="$e1" 'BEGIN { exit !(e > 2 * d) }' || fail "the patch cannot tell the file from its preview ($d1, $e1)"

key Right
sleep 3
shot stepped
d2=$(patch_difference stepped "$work/full2.ppm")
echo "IMG_0002 after Right: patch RMSE $d2 against the file"
awk -v d="$d2" 'BEGIN { exit !(d < 0.01) }' || fail "Right did not keep 1:1 on the file's pixels (RMSE $d2)"

key z
sleep 1
shot back_to_fit

# The three files are frames of one burst: B opens it around IMG_0002, K keeps that frame and
# rejects the two others, on disk.
key b
sleep 1
shot burst_open
key k
sleep 1
shot kept
xdotool mousemove --window "$wid" 700 890
close_program
for n in 1 2 3; do echo "IMG_000$n.xmp: rating '$(exiftool -s3 -XMP-xmp:Rating "$folder/IMG_000$n.xmp" 2>/dev/null || true)'"; done
for n in 1 3; do
  rating=$(exiftool -s3 -XMP-xmp:Rating "$folder/IMG_000$n.xmp" 2>/dev/null || true)
  [ "$rating" = "-1" ] || fail "K did not reject IMG_000$n (rating '$rating')"
done
if [ -e "$folder/IMG_0002.xmp" ]; then
  [ "$(exiftool -s3 -XMP-xmp:Rating "$folder/IMG_0002.xmp")" != "-1" ] || fail "K rejected the frame it kept"
fi
echo "ok"
