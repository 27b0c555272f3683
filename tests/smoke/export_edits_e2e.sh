#!/usr/bin/env bash
# An edited photo leaves the program as it is shown, with the real program under Xvfb:
# `tessaron PHOTO` selects a 640 × 480 camera photo (with a GPS position); Enter opens the loupe,
# R opens the crop tool, "1:1" makes the crop a centred square and Enter applies it; the
# inspector's "Exposition" knob is dragged to about +1; the header's "Exporter en JPEG…" exports
# the current photo with the window's defaults ("Appliquer les réglages et le recadrage" checked,
# "Inclure la position GPS" unchecked, the name "{filename}").
# The file is then read back: with ImageMagick's decoder, its size is the crop's and it is brighter
# than the same square of the original; with exiftool, Orientation 1, an sRGB ICC profile, the
# source's DateTimeOriginal and camera, and no GPS position.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=export_edits
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg/DSCN0010.jpg"
command -v exiftool >/dev/null || fail "exiftool is needed to read the export back"

start_xvfb
folder="$work/photos"
mkdir -p "$folder" "$work/export" "$work/bin"
cp "$SHARED/samples/jpeg/DSCN0010.jpg" "$folder/"
chmod u+w "$folder"/*
photo="$folder/DSCN0010.jpg"
exported="$work/export/DSCN0010.jpg"

# The folder picker answers with the export folder.
cat >"$work/bin/zenity" <<STUB
#!/bin/sh
echo "$work/export"
STUB
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH" XDG_STATE_HOME="$work/state"

# Out of the way of every hover: the status bar.
park_pointer() {
  xdotool mousemove --window "$wid" 700 890
  sleep 0.5
}
# Where things are in the 1400 × 900 window: the crop tool's "1:1" over the loupe; the inspector's
# "Exposition" row with the knob at 0 on x 1238 (the track ends at 1315, about +1); the export
# window as it opens, centred.
CROP_SQUARE=(346 105)
EXPOSURE_Y=468
TRACK_MIDDLE=1238
EXPOSURE_TO_X=1312
PICK=(544 327)     # "Dossier cible…"
EXPORT=(589 570)   # "Exporter 1 photo(s)"


start_program "$photo"
sleep 1.5
park_pointer
shot start
key Return                # the loupe
sleep 1.5                 # its preview
key r                     # the crop tool
shot crop_tool
click_at "${CROP_SQUARE[@]}"   # "1:1"
key Return                # applied
park_pointer
shot cropped
drag_across "$TRACK_MIDDLE" "$EXPOSURE_Y" "$EXPOSURE_TO_X"   # "Exposition": about +0.95
park_pointer
sleep 1.5                 # the full render
shot brightened
click_at 1265 21          # the header's "Exporter en JPEG…"
shot export_window
click_at "${PICK[@]}"     # "Dossier cible…" (the scope stays "Photos affichées (1)")
sleep 1.5                 # the picker answers from its own process, a few frames later
shot export_ready
click_at "${EXPORT[@]}"   # "Exporter 1 photo(s)", at the default "2048"
for _ in $(seq 100); do [ -s "$exported" ] && break; sleep 0.2; done
[ -s "$exported" ] || fail "nothing was exported: $(ls -A "$work/export")"
sleep 1
shot exported
close_program

# The exported picture itself, beside the screenshots, to compare with the loupe by eye.
if [ -n "${TESSARON_SMOKE_SHOTS:-}" ]; then convert "$exported" "$TESSARON_SMOKE_SHOTS/${shots_prefix}_file.png"; fi

# The pixels: the crop's size, and brighter than the same square of the original.
size=$(identify -format '%w %h' "$exported")
[ "$size" = "480 480" ] || fail "the export is $size, not the 480 × 480 crop"
before=$(convert "$photo" -crop 480x480+80+0 +repage -colorspace gray -format '%[fx:mean*255]' info:)
after=$(convert "$exported" -colorspace gray -format '%[fx:mean*255]' info:)
echo "mean grey level: original square $before, export $after"
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a > b + 15) }' || fail "the export ($after) is not brighter than the original square ($before)"

# The metadata, as exiftool reads it.
tags=$(exiftool -a -G1 -s -n -Orientation -DateTimeOriginal -Make -Model -ICC_Profile:ProfileDescription \
  -ICC-header:ColorSpaceData "$exported")
echo "$tags"
grep -Eq '^\[IFD0\] +Orientation +: 1$' <<<"$tags" || fail "Orientation is not 1"
grep -Eq '^\[ExifIFD\] +DateTimeOriginal +: 2008:10:22 16:28:39$' <<<"$tags" || fail "no DateTimeOriginal of the source"
grep -Eq '^\[IFD0\] +Make +: NIKON$' <<<"$tags" || fail "no Make of the source"
grep -Eq '^\[ICC_Profile\] +ProfileDescription +: .*sRGB' <<<"$tags" || fail "no sRGB ICC profile"
gps=$(exiftool -a -G1 -s -gps:all "$exported")
[ -z "$gps" ] || fail "the GPS position was exported: $gps"
[ -n "$(exiftool -s -gps:all "$photo")" ] || fail "the source has no GPS position: the check above proves nothing"
echo "ok: the cropped, brightened photo was exported with its metadata"
