#!/usr/bin/env bash
# The culling loop with the real program under Xvfb:
# - "?" as the keyboard types it (Shift and the key of "/") opens the shortcut sheet, and Escape
#   closes it again without leaving the grid;
# - with "Avancer après une décision" kept on from an earlier run, "3" rates the first photo and
#   moves on, so "4" rates the second;
# - "X" rejects the third; Ctrl+Z twice takes back the reject and the 4 stars, Ctrl+Shift+Z
#   brings the 4 stars back;
# - Ctrl+Q closes the window the way its close button does: status 0, on disk the two ratings
#   and no reject, in .tessaron.json and in the XMP sidecars.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=loop
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg/Canon_40D.jpg"
command -v exiftool >/dev/null || fail "exiftool is needed to read the sidecars back"

# A field of a photo's record in .tessaron.json (- when absent).
field_in_json() {  # field_in_json FOLDER NAME FIELD
  python3 - "$1" "$2" "$3" <<'PY'
import json, os, sys
try:
    print(json.load(open(os.path.join(sys.argv[1], ".tessaron.json")))["entries"][sys.argv[2]][sys.argv[3]])
except Exception:
    print("-")
PY
}
stars_in_json() { field_in_json "$1" "$2" stars; }

start_xvfb
folder="$work/photos"
mkdir -p "$folder" "$XDG_STATE_HOME/tessaron"
for f in Canon_40D.jpg DSCN0010.jpg Nikon_D70.jpg; do cp "$SHARED/samples/jpeg/$f" "$folder/"; done
chmod u+w "$folder"/*
printf 'advance_after_decision=1\n' >"$XDG_STATE_HOME/tessaron/display-settings"

start_program "$folder"
shot grid
require_drawn "$work/grid.png"
key question
shot sheet
[ "$(pixels_differing "$work/grid.png" "$work/sheet.png")" -gt 20000 ] || fail "? showed no shortcut sheet"
key Escape
shot_until_like "$work/grid.png" after_escape 3000 || fail "Escape left the sheet open ($diff_pixels pixels differ)"

key 3
key 4
shot rated
key x
shot rejected
xdotool key --clearmodifiers ctrl+z
sleep 0.4
xdotool key --clearmodifiers ctrl+z
sleep 0.4
shot undone_twice
xdotool key --clearmodifiers ctrl+shift+z
sleep 0.4
shot redone
xdotool key --clearmodifiers ctrl+q
wait_for_exit "Ctrl+Q"
[ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
[ "$(stars_in_json "$folder" Canon_40D.jpg)" = 3 ] || fail "Canon_40D.jpg: $(stars_in_json "$folder" Canon_40D.jpg) stars"
[ "$(stars_in_json "$folder" DSCN0010.jpg)" = 4 ] || fail "DSCN0010.jpg: $(stars_in_json "$folder" DSCN0010.jpg) stars, the loop did not move on"
[ "$(stars_in_json "$folder" Nikon_D70.jpg)" = - ] || fail "Nikon_D70.jpg was rated"
reject=$(field_in_json "$folder" Nikon_D70.jpg reject)
[ "$reject" != True ] || fail "the undone reject of Nikon_D70.jpg is still in .tessaron.json"
for f in Canon_40D:3 DSCN0010:4; do
  xmp_rating=$(exiftool -s3 -XMP-xmp:Rating "$folder/${f%%:*}.xmp" 2>/dev/null || true)
  [ "$xmp_rating" = "${f##*:}" ] || fail "${f%%:*}.xmp: rating '$xmp_rating', not ${f##*:}"
done
if [ -e "$folder/Nikon_D70.xmp" ]; then
  [ "$(exiftool -s3 -XMP-xmp:Rating "$folder/Nikon_D70.xmp")" != -1 ] || fail "Nikon_D70.xmp still says rejected"
fi
echo "ok: the sheet opened and closed, the loop moved on, undo and redo reached the sidecars, Ctrl+Q saved and closed"
