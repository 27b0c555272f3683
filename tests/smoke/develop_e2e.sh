#!/usr/bin/env bash
# Develop end to end, with the real program under Xvfb: `tessaron PHOTO` selects a photo in the
# grid; dragging the inspector's "Exposition" and "Température" knobs edits it; with no further
# input the XMP sidecar gets the values (crs:Exposure2012, crs:Temperature, read back by exiftool)
# before the window closes; a second run on the same photo shows the same inspector, sliders,
# histogram and adjusted preview included.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=develop
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg"
command -v exiftool >/dev/null || fail "exiftool is needed to read the sidecar back"

start_xvfb
export XDG_STATE_HOME="$work/state"
folder="$work/photos/Développement"
mkdir -p "$folder"
cp "$SHARED/samples/jpeg/Canon_40D.jpg" "$SHARED/samples/jpeg/DSCN0010.jpg" "$folder/"
chmod u+w "$folder"/*
photo="$folder/DSCN0010.jpg"
sidecar="$folder/DSCN0010.xmp"

# The inspector's slider rows with every section unfolded (the window is 1400 x 900; the panel
# shows its scrollbar, the local-AI section says the server is down): tracks run from x 1162 to
# 1315; "Exposition" is centred on y 468,
# "Température" on y 661.
TRACK_MIDDLE=1238
# Out of the way of every hover: the status bar.
park_pointer() {
  xdotool mousemove --window "$wid" 700 890
  sleep 0.5
}

# ---- First run: two sliders, then wait without any input.
start_program "$photo"
sleep 1.5
park_pointer
shot start
drag_across "$TRACK_MIDDLE" 468 1277   # Exposition: about +0.50
drag_across "$TRACK_MIDDLE" 661 1284   # Température: about +60
park_pointer
# The save pass follows on its own once the slider is let go; the full render and the grid's
# adjusted thumbnail come without input too.
for _ in $(seq 50); do [ -e "$sidecar" ] && break; sleep 0.1; done
[ -e "$sidecar" ] || fail "no XMP sidecar within 5 s of the last edit, without input"
sleep 1
shot edited
close_program

exposure=$(exiftool -s3 -XMP-crs:Exposure2012 "$sidecar")
temperature=$(exiftool -s3 -XMP-crs:ColorTemperature "$sidecar")  # crs:Temperature
echo "crs:Exposure2012 $exposure, crs:Temperature $temperature"
awk -v e="$exposure" 'BEGIN { exit !(e + 0 >= 0.45 && e + 0 <= 0.55) }' || fail "crs:Exposure2012 is '$exposure'"
# 5500 K + 20 K per step of the slider; a step is less than a point of the track.
awk -v t="$temperature" 'BEGIN { exit !(t + 0 >= 6640 && t + 0 <= 6760 && t % 20 == 0) }' ||
  fail "crs:Temperature is '$temperature'"

# ---- Second run: the same photo, the same inspector.
start_program "$photo"
sleep 1.5
park_pointer
sleep 1
shot reopened
# The right-hand panel, from under the header to above the filmstrip.
crop=320x704+1080+44
convert "$work/edited.png" -crop "$crop" +repage "$work/edited_panel.png"
convert "$work/reopened.png" -crop "$crop" +repage "$work/reopened_panel.png"
require_drawn "$work/edited_panel.png"
require_drawn "$work/reopened_panel.png"
diff_pixels=$(compare -metric AE -fuzz 3% "$work/edited_panel.png" "$work/reopened_panel.png" null: 2>&1 || true)
[ "${diff_pixels%% *}" -lt 100 ] 2>/dev/null || fail "the inspector looks different after the restart ($diff_pixels pixels differ)"
# And the edit did show: the panel before it differs.
convert "$work/start.png" -crop "$crop" +repage "$work/start_panel.png"
diff_pixels=$(compare -metric AE -fuzz 3% "$work/start_panel.png" "$work/edited_panel.png" null: 2>&1 || true)
[ "${diff_pixels%% *}" -ge 100 ] 2>/dev/null || fail "the sliders did not move ($diff_pixels pixels differ)"
close_program
echo "develop end-to-end test passed"
