#!/usr/bin/env bash
# Two windows of the program on one folder, each rating its own half of the photos for about
# 30 s while the other writes: at the end every rating of both is in .tessaron.json and in the
# XMP sidecars, and each window shows the other's ratings (the writer reads before it writes).
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=two_windows
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
other_pid=""
trap '[ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null; cleanup' EXIT
require_samples "$SHARED/samples/jpeg/Canon_40D.jpg"

start_xvfb
folder="$work/photos"
mkdir -p "$folder"
count=40
half=$((count / 2))
for i in $(seq -w 1 $count); do cp "$SHARED/samples/jpeg/Canon_40D.jpg" "$folder/P$i.jpg"; done
chmod u+w "$folder"/*

# Window A: its log and window kept aside, then window B through the usual helpers.
start_program "$folder"
a_pid=$app_pid a_wid=$wid
mv "$work/app.log" "$work/a.log"
other_pid=$a_pid
start_program "$folder"
# The helper's search matches any window named tessaron: B's own is the one of its process.
b_pid=$app_pid
b_wid=$(xdotool search --all --pid "$b_pid" --name '^tessaron$' | head -n1)
[ -n "$b_wid" ] && [ "$b_wid" != "$a_wid" ] || fail "no window of its own for B"

press() {  # press WINDOW KEY
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key --clearmodifiers "$2"
}

# A rates P01..P20 from the first photo rightwards, B rates P40..P21 from the last leftwards.
press "$b_wid" End
sleep 0.3
started=$(date +%s)
for i in $(seq 1 $half); do
  press "$a_wid" $(( (i % 5) + 1 ))
  sleep 0.35
  press "$b_wid" $(( ((count + 1 - i) % 5) + 1 ))
  sleep 0.35
  press "$a_wid" Right
  sleep 0.35
  press "$b_wid" Left
  sleep 0.35
done
echo "rated $count photos in two windows in $(( $(date +%s) - started )) s"
sleep 1.5
# The windows lie on top of each other: each is raised (and so drawn again) for its picture.
for w in a b; do
  if [ $w = a ]; then wid=$a_wid; else wid=$b_wid; fi
  xdotool windowraise "$wid"
  xdotool mousemove --window "$wid" 700 400  # a frame comes with the pointer
  sleep 1
  shot "window_$w"
done

# A closes first, then B.
kill -0 "$a_pid" 2>/dev/null || { cat "$work/a.log" >&2; fail "window A ended before it was closed"; }
kill -0 "$b_pid" 2>/dev/null || fail "window B ended before it was closed"
"$CLOSE_WINDOW" "$a_wid"
app_pid=$a_pid
wait_for_exit "WM_DELETE_WINDOW (A)"
[ "$status" = 0 ] || { cat "$work/a.log" >&2; fail "window A: exit status $status"; }
other_pid=""
app_pid=$b_pid
"$CLOSE_WINDOW" "$b_wid"
wait_for_exit "WM_DELETE_WINDOW (B)"
[ "$status" = 0 ] || fail "window B: exit status $status"

python3 - "$folder" "$count" <<'PY' || fail "ratings lost"
import json, os, re, sys
folder, count = sys.argv[1], int(sys.argv[2])
entries = json.load(open(os.path.join(folder, ".tessaron.json")))["entries"]
lost = []
for i in range(1, count + 1):
    name = "P%02d" % i
    want = (i % 5) + 1
    j = entries.get(name + ".jpg", {}).get("stars")
    try:
        m = re.search(r'xmp:Rating="(-?\d+)"', open(os.path.join(folder, name + ".xmp")).read())
        x = int(m.group(1)) if m else None
    except OSError:
        x = None
    if j != want or x != want:
        lost.append("%s: json %s xmp %s, expected %d" % (name, j, x, want))
print("\n".join(lost) if lost else "all %d ratings in .tessaron.json and the XMP sidecars" % count)
sys.exit(1 if lost else 0)
PY
