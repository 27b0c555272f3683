#!/usr/bin/env bash
# Starts the real program under Xvfb: the window is 1400 x 900 and titled "tessaron", it draws
# something, a click on the open-folder button opens the folder a stub picker returns (the header
# changes), and a WM_DELETE_WINDOW close ends it with status 0.

shots_prefix=window
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg"

# Without a display the program says so on standard error and fails.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
nodisplay_status=$?
set -e
[ "$nodisplay_status" -ne 0 ] || fail "no display, yet exit status 0"
grep -q "tessaron:" "$work/nodisplay.err" || fail "no display, and nothing said on stderr"

start_xvfb

# The photos: a copy of the sample JPEGs, and a stub folder picker first in PATH.
mkdir -p "$work/photos/Séance" "$work/bin" "$work/cache" "$work/state"
cp "$SHARED"/samples/jpeg/*.jpg "$work/photos/Séance/"
cat >"$work/bin/zenity" <<STUB
#!/bin/sh
echo "$work/photos/Séance"
STUB
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"

"$PROGRAM" >"$work/app.log" 2>&1 &
app_pid=$!

wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --name '^tessaron$' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { cat "$work/app.log"; fail "no window titled tessaron"; }

geometry=$(xwininfo -id "$wid")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
[ "$width" = 1400 ] && [ "$height" = 900 ] || fail "window is ${width}x${height}, not 1400x900"
title=$(xprop -id "$wid" WM_NAME | sed -E 's/.*= "(.*)"/\1/')
[ "$title" = tessaron ] || fail "title is '$title'"

sleep 1
import -window "$wid" "$work/before.png"
spread=$(convert "$work/before.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || fail "the first screenshot is blank (deviation $spread)"

# The open-folder button: the third of the four header buttons at the right end
# (12 points of margin, 28-point buttons 8 points apart).
xdotool mousemove --window "$wid" 1338 22
sleep 0.3
xdotool click 1
for _ in $(seq 100); do
  [ -e "$work/cache/tessaron/v3" ] && break
  sleep 0.1
done
sleep 2
import -window "$wid" "$work/after.png"
# The header (breadcrumb) and the status bar (position, file name) must have changed.
header_diff=$(compare -metric AE -crop 900x44+0+0 "$work/before.png" "$work/after.png" null: 2>&1 || true)
status_diff=$(compare -metric AE -crop 700x28+0+872 "$work/before.png" "$work/after.png" null: 2>&1 || true)
[ "${header_diff%% *}" -gt 50 ] 2>/dev/null || fail "the breadcrumb did not change ($header_diff)"
[ "${status_diff%% *}" -gt 50 ] 2>/dev/null || fail "the status bar did not change ($status_diff)"
[ -d "$work/cache/tessaron/v3" ] || fail "no thumbnail was cached"

# Idle, the window sleeps until input: its CPU time barely moves over two seconds.
sleep 1
cpu_before=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
sleep 2
cpu_after=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
idle_ticks=$((cpu_after - cpu_before))
[ "$idle_ticks" -le 10 ] || fail "idle window used $idle_ticks clock ticks in 2 s"

if [ -n "${TESSARON_SMOKE_SHOTS:-}" ]; then cp "$work/before.png" "$work/after.png" "$TESSARON_SMOKE_SHOTS/"; fi

"$CLOSE_WINDOW" "$wid"
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then fail "the program did not end after WM_DELETE_WINDOW"; fi
set +e
wait "$app_pid"
status=$?
set -e
app_pid=""
[ "$status" = 0 ] || { cat "$work/app.log"; fail "exit status $status"; }
echo "smoke test passed"
