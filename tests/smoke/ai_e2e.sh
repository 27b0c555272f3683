#!/usr/bin/env bash
# Local AI end to end, with the real program under Xvfb and the fake Ollama server on a free
# loopback port that the program is pointed at (TESSARON_OLLAMA_PORT): the section says "Ollama actif" (its green dot); a right click
# on a card and "✏ Décrire la photo" put the description into the folder's .tessaron.json (and the
# inspector: see the screenshots); with the server stopped the section turns to "Ollama inactif"
# within 12 s; closing the window while an answer streams forever exits at once with status 0.
# A real Ollama server on this machine changes nothing: its port is not the one used.
# Usage: ai_e2e.sh PROGRAM CLOSE_WINDOW SHARED_DIR FAKE_OLLAMA
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.
FAKE=$4

shots_prefix=ai
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg"
fake_pid=""
stop_fake() {
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null && wait "$fake_pid" 2>/dev/null || true
  fake_pid=""
}
trap 'stop_fake; cleanup' EXIT

# Starts the fake server on a free port and points the next program started at it.
start_fake() {  # start_fake MODE
  "$FAKE" 0 "$1" >"$work/fake.log" 2>&1 &
  fake_pid=$!
  for _ in $(seq 100); do
    if grep -q listening "$work/fake.log" 2>/dev/null; then
      TESSARON_OLLAMA_PORT=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$work/fake.log")
      export TESSARON_OLLAMA_PORT
      return 0
    fi
    sleep 0.1
  done
  fail "the fake server did not start: $(cat "$work/fake.log")"
}

# Pixels of a colour in a region of the last screenshot.
count_colour() {  # count_colour SHOT GEOMETRY HEX
  convert "$work/$1.png" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:int(mean*w*h)]' info:
}
# The status dot of the "IA LOCALE" section (the window is 1400 x 900: the dot is centred near
# x 1106, y 302). Only the dot: the histogram's legend above uses the same green and red.
STATUS_AREA=24x24+1094+290
green_dot() { count_colour "$1" "$STATUS_AREA" '#6FC387'; }
red_dot() { count_colour "$1" "$STATUS_AREA" '#E26D6D'; }

start_xvfb
export XDG_STATE_HOME="$work/state"
folder="$work/photos/IA"
mkdir -p "$folder"
cp "$SHARED/samples/jpeg/DSCN0010.jpg" "$SHARED/samples/jpeg/Canon_40D.jpg" "$folder/"
chmod u+w "$folder"/*

# ---- The server answers: active, then a description from the photo menu.
start_fake describe
start_program "$folder"
sleep 2
xdotool mousemove --window "$wid" 700 890
sleep 0.5
shot active
[ "$(green_dot active)" -ge 10 ] || fail "no green status dot: the section does not say \"Ollama actif\""

# The first card (Canon_40D.jpg), then the menu's first AI line.
CARD_X=370
CARD_Y=200
MENU_DESCRIBE_DY=184
xdotool mousemove --window "$wid" "$CARD_X" "$CARD_Y"
sleep 0.3
xdotool click 3
sleep 0.7
shot menu
xdotool mousemove --window "$wid" $((CARD_X + 60)) $((CARD_Y + MENU_DESCRIBE_DY))
sleep 0.3
xdotool click 1
sidecar="$folder/.tessaron.json"
for _ in $(seq 100); do grep -q "au bord de la mer" "$sidecar" 2>/dev/null && break; sleep 0.1; done
grep -q "Un phare au bord de la mer." "$sidecar" 2>/dev/null || fail "no description in .tessaron.json"
sleep 0.5
xdotool mousemove --window "$wid" 700 890
sleep 0.5
shot described

# ---- The server stops: "Ollama inactif" within 12 s.
stop_fake
inactive=""
for _ in $(seq 24); do
  sleep 0.5
  shot waiting_inactive
  if [ "$(red_dot waiting_inactive)" -ge 10 ]; then inactive=1; break; fi
done
[ -n "$inactive" ] || fail "still no \"Ollama inactif\" 12 s after the server stopped"
shot inactive
close_program

# ---- Closing while an answer streams forever: a prompt exit with status 0.
start_fake endless
start_program "$folder"
sleep 2
xdotool mousemove --window "$wid" "$CARD_X" "$CARD_Y"
sleep 0.3
xdotool click 3
sleep 0.7
xdotool mousemove --window "$wid" $((CARD_X + 60)) $((CARD_Y + MENU_DESCRIBE_DY))
sleep 0.3
xdotool click 1
sleep 2
shot streaming
started=$(date +%s%N)
"$CLOSE_WINDOW" "$wid"
wait_for_exit "WM_DELETE_WINDOW during an endless answer"
[ "$status" = 0 ] || fail "exit status $status"
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
echo "closed during an endless answer in $elapsed_ms ms"
[ "$elapsed_ms" -lt 2000 ] || fail "closing took $elapsed_ms ms"
stop_fake
echo "local AI end-to-end test passed"
