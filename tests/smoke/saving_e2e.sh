#!/usr/bin/env bash
# Decisions reach the disk whatever happens after them, with the real program under Xvfb:
# - "3" then "4" 0.2 s apart, with no further input (so no further frame), are both in
#   .tessaron.json and in the XMP sidecar within a second;
# - SIGTERM 0.2 s after a key: the program saves, then ends with status 0;
# - a folder that refuses writes: the status bar shows a red line, and closing the window ends
#   with a non-zero status and the unsaved decisions listed on standard error.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

ro_mounted=""
shots_prefix=saving
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
# The read-only mount goes before the scratch folder that holds it.
trap '[ -n "$ro_mounted" ] && umount "$ro_mounted" 2>/dev/null; cleanup' EXIT
require_samples "$SHARED/samples/jpeg/Canon_40D.jpg"

# Stars of a photo in .tessaron.json and in its XMP sidecar, as "json xmp" (- when absent); with
# a number of seconds, polls until they read EXPECTED, prints how long that took, and fails
# (status 1) past the limit.
stars_on_disk() {  # stars_on_disk FOLDER NAME [EXPECTED SECONDS]
  python3 - "$@" <<'PY'
import json, os, re, sys, time
folder, name = sys.argv[1], sys.argv[2]
def read():
    j = x = "-"
    try:
        j = str(json.load(open(os.path.join(folder, ".tessaron.json")))["entries"][name]["stars"])
    except Exception:
        pass
    try:
        m = re.search(r'xmp:Rating="(-?\d+)"', open(os.path.join(folder, os.path.splitext(name)[0] + ".xmp")).read())
        x = m.group(1) if m else "-"
    except Exception:
        pass
    return j + " " + x
if len(sys.argv) == 3:
    print(read())
    sys.exit(0)
expected, limit = sys.argv[3], float(sys.argv[4])
start = time.monotonic()
while read() != expected:
    if time.monotonic() - start > limit:
        print("%s: on disk %s after %.1f s, expected %s" % (name, read(), limit, expected))
        sys.exit(1)
    time.sleep(0.01)
print("%s: %s on disk after %.2f s" % (name, expected, time.monotonic() - start))
PY
}

start_xvfb
folder="$work/photos"
mkdir -p "$folder" "$work/cache" "$work/state"
for f in Canon_40D.jpg DSCN0010.jpg Nikon_D70.jpg; do cp "$SHARED/samples/jpeg/$f" "$folder/"; done
chmod u+w "$folder"/*
export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"

# 1. Two keys 0.2 s apart, then nothing: the first photo (Canon_40D.jpg) is selected.
start_program "$folder"
xdotool key --clearmodifiers 3
sleep 0.2
xdotool key --clearmodifiers 4
stars_on_disk "$folder" Canon_40D.jpg "4 4" 1.0 || fail "the decisions did not reach the disk"
shot after_keys
close_program

# 2. SIGTERM 0.2 s after a key: the second photo gets 5 stars.
start_program "$folder"
xdotool key --clearmodifiers Right
sleep 0.3
xdotool key --clearmodifiers 5
sleep 0.2
kill -TERM "$app_pid"
wait_for_exit SIGTERM
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
[ "$(stars_on_disk "$folder" DSCN0010.jpg)" = "5 5" ] || fail "after SIGTERM: $(stars_on_disk "$folder" DSCN0010.jpg)"
[ "$(stars_on_disk "$folder" Canon_40D.jpg)" = "4 4" ] || fail "the first run's decision changed"

# 3. A folder that refuses writes. Root writes through permission bits, so it is a small tmpfs
# remounted read-only; where mounting is refused, a folder whose .tessaron.json name is taken by
# a folder stands in (the folder sidecar then cannot be written either).
ro="$work/readonly"
mkdir -p "$ro"
cp "$folder/Canon_40D.jpg" "$folder/Nikon_D70.jpg" "$ro/"
if mount -t tmpfs -o size=16m tmpfs "$ro" 2>/dev/null; then
  ro_mounted="$ro"
  cp "$folder/Canon_40D.jpg" "$folder/Nikon_D70.jpg" "$ro/"
  mount -o remount,ro "$ro" || fail "cannot remount the tmpfs read-only"
  echo "read-only folder: a tmpfs mounted read-only"
else
  rm -f "$ro/.tessaron.json"
  mkdir -p "$ro/.tessaron.json/taken"
  echo "read-only folder: mounting refused, .tessaron.json is a folder instead"
fi
start_program "$ro"
xdotool key --clearmodifiers 2
sleep 2
shot read_only
# The red line: some pixels of the status bar (the bottom 24 rows) in the red of the error texts.
convert "$work/read_only.png" -crop 1400x24+0+876 +repage -fuzz 12% -fill black +opaque 'rgb(226,109,109)' \
  -fill white -opaque 'rgb(226,109,109)' -format '%[fx:mean*w*h]' info: >"$work/red_pixels" 2>/dev/null || true
red=$(cut -d. -f1 <"$work/red_pixels")
[ "${red:-0}" -gt 20 ] || fail "no red line in the status bar ($red red pixels)"
"$CLOSE_WINDOW" "$wid"
wait_for_exit WM_DELETE_WINDOW
[ "$status" != 0 ] || fail "unsaved decisions, yet the exit status is 0"
grep -qF "decisions not saved in $ro" "$work/app.log" || fail "stderr does not name the folder"
grep -qxF "  $ro/Canon_40D.jpg" "$work/app.log" || fail "stderr does not list the photo"
echo "ok: $(grep -c . "$work/app.log") lines on stderr, exit status $status"
