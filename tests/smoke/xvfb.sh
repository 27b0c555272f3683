# Shared by the scripts that run the real program under a virtual X server. A script sets
# `shots_prefix` (the screenshots' names under TESSARON_SMOKE_SHOTS), then sources this file with
# its own arguments, which always begin PROGRAM CLOSE_WINDOW SHARED_DIR (a script's own arguments
# follow): this sets PROGRAM, CLOSE_WINDOW, SHARED (TESSARON_SHARED_DIR wins when set) and `work`,
# a scratch folder the cleanup removes (a script that needs a fixed place sets `work` first).
set -euo pipefail
PROGRAM=$1
CLOSE_WINDOW=$2
SHARED=${TESSARON_SHARED_DIR:-$3}
work=${work:-$(mktemp -d)}

xvfb_pid=""
app_pid=""

# Fails the test, with what the program said.
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/app.log" ] && cat "$work/app.log" >&2
  exit 1
}

# Takes a screenshot of the program's window as $work/NAME.png, kept under TESSARON_SMOKE_SHOTS
# when that is set.
shot() {  # shot NAME
  import -window "$wid" "$work/$1.png"
  if [ -n "${TESSARON_SMOKE_SHOTS:-}" ]; then cp "$work/$1.png" "$TESSARON_SMOKE_SHOTS/${shots_prefix}_$1.png"; fi
}

# Everything the program and the tools write under the user's home (thumbnail cache, state,
# crash report, the OpenGL shader and font caches) goes to the scratch folder, never to the real
# home. HOME alone is not enough: Mesa takes its shader cache from XDG_CACHE_HOME or, without it,
# from the home folder of the user's passwd entry; so every folder is named here.
mkdir -p "$work/home/.cache" "$work/home/.local/state" "$work/home/.config" "$work/home/.local/share"
export HOME="$work/home"
export XDG_CACHE_HOME="$work/home/.cache"
export XDG_STATE_HOME="$work/home/.local/state"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share"
export MESA_SHADER_CACHE_DIR="$work/home/.cache/mesa_shader_cache"
# The program looks for its AI server on a closed loopback port: a real Ollama on this machine
# changes nothing in the window. The AI test points it at its fake server instead.
export TESSARON_OLLAMA_PORT=1

# Stops the program and the server and removes the scratch folder; installed on exit.
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Skips the test (status 77) when a path it needs from the shared folder of test photos is
# missing, saying where they go; fails instead where they are required (TESSARON_REQUIRE_SAMPLES,
# as in CI). Usage: require_samples PATH...
require_samples() {
  local p why
  for p in "$@"; do
    [ -e "$p" ] && continue
    why="the test photos are not there: $p is missing (see the README, \"Test photos\")"
    [ -n "${TESSARON_REQUIRE_SAMPLES:-}" ] && [ "${TESSARON_REQUIRE_SAMPLES}" != 0 ] && fail "$why"
    echo "skipped: $why"
    exit 77
  done
}

# Starts Xvfb on a free display (-displayfd tells which) and exports DISPLAY. -noreset: by
# default the server resets when its last client leaves, and refuses the next program started
# during the reset (the tests restart the program).
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
  # The server names its display before it takes connections on a busy machine: wait until a
  # client gets an answer, so that the program does not start into a refused connection.
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "Xvfb on $DISPLAY does not answer"
}

# Starts $PROGRAM with these arguments, its output in $work/app.log, and waits for its window
# ($wid); the caller defines `fail`.
start_program() {
  "$PROGRAM" "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --pid "$app_pid" --name '^tessaron$' 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window titled tessaron"
  wait_until_drawn
  sleep 1.5
}

# True when an image (or a region of it: GEOMETRY as "WxH+X+Y") holds more than one colour.
not_blank() {  # not_blank FILE [GEOMETRY]
  local crop=()
  [ -n "${2:-}" ] && crop=(-crop "$2" +repage)
  awk -v d="$(convert "$1" "${crop[@]}" -format '%[fx:standard_deviation]' info: 2>/dev/null)" \
    'BEGIN { exit !(d + 0 > 0.002) }'
}

# Fails when a screenshot (or a region) is of one colour: a window that has not drawn its first
# frame, or a card with no picture yet, must never pass a comparison of two screenshots.
require_drawn() {  # require_drawn FILE [GEOMETRY]
  not_blank "$@" || fail "$(basename "$1")${2:+ ($2)} is of one colour: nothing drawn there yet"
}

# Waits (60 s at most, for a loaded machine's software rendering) until the window has drawn a
# frame: until then its screenshots are black.
wait_until_drawn() {
  for _ in $(seq 240); do
    import -window "$wid" "$work/.first_frame.png" 2>/dev/null && not_blank "$work/.first_frame.png" && return 0
    sleep 0.25
  done
  fail "the window drew nothing within 60 s"
}

# Number of pixels that differ (beyond a 3 % fuzz) between two screenshots; a large number when
# they cannot be compared.
pixels_differing() {  # pixels_differing A B
  local d
  d=$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true)
  d=${d%% *}
  [[ "$d" =~ ^[0-9]+$ ]] && echo "$d" || echo 999999999
}

# Takes the screenshot NAME again until it looks like REFERENCE (fewer than MAX pixels differ),
# 60 s at most: a loaded machine may still be uploading thumbnails when the keys are sent. Both
# screenshots must show something. Sets `diff_pixels`.
shot_until_like() {  # shot_until_like REFERENCE NAME MAX
  require_drawn "$1"
  for _ in $(seq 120); do
    shot "$2"
    if not_blank "$work/$2.png"; then
      diff_pixels=$(pixels_differing "$1" "$work/$2.png")
      [ "$diff_pixels" -lt "$3" ] && return 0
    fi
    sleep 0.5
  done
  require_drawn "$work/$2.png"
  return 1
}

# Closes the window as the window manager would ($CLOSE_WINDOW sends WM_DELETE_WINDOW) and
# requires a prompt exit with status 0.
close_program() {
  "$CLOSE_WINDOW" "$wid"
  wait_for_exit "WM_DELETE_WINDOW"
  [ "$status" = 0 ] || fail "exit status $status"
}

# Waits at most 10 s for the program to end (after WHAT) and sets `status` to its exit status.
wait_for_exit() {  # wait_for_exit WHAT
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after $1"
  set +e
  wait "$app_pid"
  status=$?
  set -e
  app_pid=""
}

key() {
  xdotool key --clearmodifiers "$1"
  sleep 0.4
}

click_at() {  # click_at X Y [BUTTON]: moves there, then clicks once the window has seen the pointer
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.3
  xdotool click "${3:-1}"
  sleep 0.6
}

drag_across() {  # drag_across FROM_X Y TO_X: presses at FROM_X, moves to TO_X in steps, lets go
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  for x in $(seq "$1" 8 "$3") "$3"; do
    xdotool mousemove --window "$wid" "$x" "$2"
    sleep 0.03
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

corpus_folder() {  # corpus_folder DIR COUNT: COUNT corpus JPEGs, frames of one burst up to five, in DIR
  mkdir -p "$1" "$work/corpus"
  python3 "$SHARED/corpus/make_corpus.py" "$work/corpus" --jpeg "$2" --raw 0 >/dev/null 2>&1 ||
    fail "the corpus generator failed"
  cp "$work/corpus"/IMG_000?.JPG "$1/"
}
