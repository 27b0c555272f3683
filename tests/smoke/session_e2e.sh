#!/usr/bin/env bash
# The session across restarts with the real program under Xvfb: a folder opened, a search typed
# and the thumbnails made larger (Ctrl and plus, three times), then the window closed; a start without
# any argument comes back to that folder with that search and that size. A damaged session file
# is said on standard error and replaced, never fatal.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=session
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg"

start_xvfb

folder="$work/photos/Séance"
mkdir -p "$folder"
mapfile -t samples < <(find "$SHARED/samples/jpeg" -maxdepth 1 -name '*.jpg' | sort)
[ "${#samples[@]}" -gt 0 ] || fail "no sample JPEG"
for i in $(seq 12); do
  name=$([ "$i" -le 4 ] && printf 'keep_%02d.jpg' "$i" || printf 'other_%02d.jpg' "$i")
  cp "${samples[$(( (i - 1) % ${#samples[@]} ))]}" "$folder/$name"
done
chmod u+w "$folder"/*
session="$XDG_STATE_HOME/tessaron/session.json"

start_program "$folder"
# The search field, at the toolbar's left end.
click_at 340 64
xdotool type --delay 60 "keep"
sleep 0.5
# Out of the field (a click on the toolbar's empty stretch), then Ctrl and plus three times over
# the grid.
click_at 650 64
xdotool mousemove --window "$wid" 600 400
key ctrl+equal
key ctrl+KP_Add
key ctrl+equal
sleep 1.5
shot first
close_program
# Nothing was decided: no click may have landed on a control that edits a photo.
xmp=$(find "$folder" -name '*.xmp' | head -1)
[ -z "$xmp" ] || fail "the first run wrote $xmp: a click edited a photo"

python3 - "$session" "$folder" <<'PY' || fail "the session file does not hold the folder, its search and the size"
import json, sys
s = json.load(open(sys.argv[1], encoding="utf-8"))
assert s["version"] == 1, s
assert s["last_folder"] == sys.argv[2], s["last_folder"]
assert s["thumb_size"] == 260, s.get("thumb_size")
folders = {f["path"]: f["filters"] for f in s["folders"]}
assert folders[sys.argv[2]]["search"] == "keep", folders
w = s["window"]
assert w["width"] > 0 and w["height"] > 0, w
PY

# No argument: the last folder opens, with its search and the thumbnail size. The pictures may be
# drawn from other decodes (the thumbnail cache), so what is compared is the toolbar (the search)
# and the strip of the first row's captions, whose place and spacing follow the thumbnail size
# (260: two columns of 392-point cards, captions 497 points down).
same_strips() {  # same_strips A B
  local g d
  for g in 820x40+260+44 820x24+260+486; do
    convert "$1" -crop "$g" +repage "$work/strip_a.png"
    convert "$2" -crop "$g" +repage "$work/strip_b.png"
    d=$(compare -metric AE -fuzz 3% "$work/strip_a.png" "$work/strip_b.png" null: 2>&1 || true)
    d=${d%% *}
    [[ "$d" =~ ^[0-9]+$ ]] && [ "$d" -lt 30 ] || return 1
  done
}
require_drawn "$work/first.png" 820x24+260+486
start_program
back=""
for _ in $(seq 60); do
  shot reopened
  if same_strips "$work/first.png" "$work/reopened.png"; then back=1; break; fi
  sleep 0.5
done
[ -n "$back" ] || fail "the restart does not show the folder with its search and thumbnail size"
close_program
grep -q "session file ignored" "$work/app.log" && fail "a good session file was said to be ignored"

# A damaged file: said once on standard error, the program runs, and its own session replaces it.
printf '{"version": 1, "sort": ' >"$session"
start_program "$folder"
grep -q "session file ignored" "$work/app.log" || fail "the damaged session file was not reported"
shot damaged
close_program
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$session" || fail "the damaged session file was not replaced"
echo "session test passed: folder, search and thumbnail size back after a restart; a damaged file replaced"
