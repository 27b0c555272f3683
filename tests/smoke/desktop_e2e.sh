#!/usr/bin/env bash
# The program as a desktop starts it, under Xvfb: `tessaron FOLDER` opens the folder,
# `tessaron PHOTO` opens its folder with that photo selected, the folders opened are remembered
# across runs and listed in the sidebar (one removed from disk in between shows greyed and is
# taken off the list by its cross), and a path that does not exist starts the program empty.

shots_prefix=desktop
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg"

start_xvfb
export XDG_STATE_HOME="$work/state"
mariage="$work/photos/Mariage"
portraits="$work/photos/Portraits"
mkdir -p "$mariage" "$portraits"
cp "$SHARED/samples/jpeg/Canon_40D.jpg" "$SHARED/samples/jpeg/DSCN0010.jpg" "$mariage/"
cp "$SHARED/samples/jpeg/DSCN0010.jpg" "$SHARED/samples/jpeg/Nikon_D70.jpg" "$portraits/"
chmod u+w "$mariage"/* "$portraits"/*

click() {  # click X Y, in window points
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.3
  xdotool click 1
  sleep 0.8
}

stars_of() {  # stars_of FOLDER FILE: the stars .tessaron.json records, or "none"
  python3 - "$1/.tessaron.json" "$2" <<'PY'
import json, sys
try:
    print(json.load(open(sys.argv[1]))["entries"][sys.argv[2]]["stars"])
except Exception:
    print("none")
PY
}

recent="$work/state/tessaron/recent-folders"

# ---- A folder on the command line: its first photo is selected and rated.
start_program "$mariage"
shot folder_argument
key 3
close_program
[ "$(stars_of "$mariage" Canon_40D.jpg)" = 3 ] || fail "tessaron FOLDER did not open the folder"

# ---- A photo on the command line: its folder, with that photo (the second) selected.
start_program "$portraits/Nikon_D70.jpg"
key 4
shot photo_argument
close_program
[ "$(stars_of "$portraits" Nikon_D70.jpg)" = 4 ] || fail "tessaron PHOTO did not select that photo"
[ "$(stars_of "$portraits" DSCN0010.jpg)" = none ] || fail "the first photo was rated instead"
printf '%s\n%s\n' "$portraits" "$mariage" | cmp -s - "$recent" || { cat "$recent" >&2; fail "recent folders after two runs"; }

# ---- Without an argument: the sidebar lists both; Mariage is gone from disk meanwhile.
rm -rf "$mariage"
start_program
shot recent_folders
# Under the 44-point header, the 38-point "DOSSIERS" header, 4 points of space and the 28-point
# "Ouvrir un dossier…" row, the recent folders follow, 26 points each: Portraits, then Mariage.
click 130 127
[ -n "$(xdotool search --pid "$app_pid" --name '^tessaron$')" ] || fail "the program ended"
# Portraits is open now and leaves the list: Mariage, greyed, is its first row; its cross sits
# 16 points in from the row's right end (the sidebar is 260 wide, rows 8 in from each side).
shot portraits_open
click 236 127
key 5
close_program
[ "$(stars_of "$portraits" DSCN0010.jpg)" = 5 ] || fail "the recent row did not open Portraits"
[ "$(stars_of "$portraits" Nikon_D70.jpg)" = 4 ] || fail "Portraits lost an earlier decision"
printf '%s\n' "$portraits" | cmp -s - "$recent" || { cat "$recent" >&2; fail "the vanished folder is still listed"; }

# ---- A path that does not exist: the program starts empty and closes normally.
start_program "$work/nowhere"
shot missing_argument
close_program
echo "desktop end to end: ok"
