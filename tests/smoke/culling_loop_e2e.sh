#!/usr/bin/env bash
# The culling loop with the real program under Xvfb:
# - "?" as the keyboard types it (Shift and the key of "/") opens the shortcut sheet, and Escape
#   closes it again without leaving the grid;
# - with "Avancer après une décision" kept on from an earlier run, "3" rates the first photo and
#   moves on, so "4" rates the second;
# - Ctrl+Q closes the window the way its close button does: status 0, both ratings on disk.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=loop
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg/Canon_40D.jpg"

# The stars of a photo in .tessaron.json (- when absent).
stars_in_json() {  # stars_in_json FOLDER NAME
  python3 - "$1" "$2" <<'PY'
import json, os, sys
try:
    print(json.load(open(os.path.join(sys.argv[1], ".tessaron.json")))["entries"][sys.argv[2]]["stars"])
except Exception:
    print("-")
PY
}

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
xdotool key --clearmodifiers ctrl+q
wait_for_exit "Ctrl+Q"
[ "$status" = 0 ] || fail "exit status $status after Ctrl+Q"
[ "$(stars_in_json "$folder" Canon_40D.jpg)" = 3 ] || fail "Canon_40D.jpg: $(stars_in_json "$folder" Canon_40D.jpg) stars"
[ "$(stars_in_json "$folder" DSCN0010.jpg)" = 4 ] || fail "DSCN0010.jpg: $(stars_in_json "$folder" DSCN0010.jpg) stars, the loop did not move on"
[ "$(stars_in_json "$folder" Nikon_D70.jpg)" = - ] || fail "Nikon_D70.jpg was rated"
echo "ok: the sheet opened and closed, the loop moved on, Ctrl+Q saved and closed"
