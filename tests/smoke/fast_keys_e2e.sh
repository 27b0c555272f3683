#!/usr/bin/env bash
# Fast keying with the real program under Xvfb: on a folder of 60 photos, forty "3 →" pairs typed
# at 25 keys a second (xdotool) must rate photos 1 to 40 with 3 stars and nothing else, and end
# with photo 41 selected (a last "1" lands on it) and its card on screen (the grid scrolled along).
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshot there.

shots_prefix=fast_keys
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg"

start_xvfb

# photo_01.jpg ... photo_60.jpg: the sample JPEGs over and over.
folder="$work/photos/Rafale"
mkdir -p "$folder" "$work/cache" "$work/state"
mapfile -t samples < <(find "$SHARED/samples/jpeg" -maxdepth 1 -name '*.jpg' | sort)
[ "${#samples[@]}" -gt 0 ] || fail "no sample JPEG"
for i in $(seq 60); do
  cp "${samples[$(( (i - 1) % ${#samples[@]} ))]}" "$folder/$(printf 'photo_%02d.jpg' "$i")"
done
chmod u+w "$folder"/*
export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"

start_program "$folder"
sleep 2
# The pointer out of the grid (over the empty inspector), so no hover outline is drawn.
xdotool mousemove --window "$wid" 1300 500
keys=()
for _ in $(seq 40); do keys+=(3 Right); done
xdotool key --window "$wid" --delay 40 "${keys[@]}"
sleep 2
import -window "$wid" "$work/keyed.png"
if [ -n "${TESSARON_SMOKE_SHOTS:-}" ]; then cp "$work/keyed.png" "$TESSARON_SMOKE_SHOTS/fast_keys.png"; fi

# The selected card's accent outline is inside the grid (the central area of the 1400 x 900
# window: x 260 to 1080, y 84 to 748); no other card has one.
accent=$(convert "$work/keyed.png" -crop 820x664+260+84 +repage -fill black +opaque "rgb(110,168,255)" \
  -fill white -opaque "rgb(110,168,255)" -format '%[fx:round(mean*w*h)]' info:)
[ "$accent" -gt 300 ] || fail "the selected card is not on screen ($accent accent pixels in the grid)"
# One more key says which photo is selected: a 1 lands on photo 41.
xdotool key --window "$wid" 1
sleep 1
close_program

python3 - "$folder/.tessaron.json" <<'PY' || fail "the sidecar does not hold the intended marks"
import json, sys
entries = json.load(open(sys.argv[1]))["entries"]
def marks(stars):
    return {"stars": stars, "color": None, "reject": False, "tagged": False}
expected = {"photo_%02d.jpg" % i: marks(3) for i in range(1, 41)}
expected["photo_41.jpg"] = marks(1)
if entries != expected:
    wrong = [k for k in sorted(set(entries) | set(expected)) if entries.get(k) != expected.get(k)]
    print("unexpected entries:", {k: entries.get(k) for k in wrong}, file=sys.stderr)
    sys.exit(1)
PY
echo "fast keying test passed: photos 1 to 40 rated 3, nothing else, photo 41 on screen"
