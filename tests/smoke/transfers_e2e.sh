#!/usr/bin/env bash
# Transfers end to end, with the real program under Xvfb: a folder appears as a memory card under
# the user's media root (/media/$USER/<label>/DCIM, made and removed by the test; when that root
# cannot be made, TESSARON_MEDIA_ROOTS points the program at a scratch folder instead); the ingest
# window opens by itself, the card is ingested with a backup into {year}/{month} and the new
# folder opens; F2 renames two photos by template; the copy window copies one to another folder;
# the export window exports one at 2048 px. The files, names, sidecars and .tessaron.json are
# checked on disk, and the export's JPEG markers are read.
# Optional: TESSARON_SMOKE_SHOTS=DIR keeps the screenshots there.

shots_prefix=transfers
# shellcheck source=tests/smoke/xvfb.sh
source "$(dirname "$0")/xvfb.sh" "$@"
require_samples "$SHARED/samples/jpeg"

# The card's mount folder: under the real media root when it can be made, removed on exit.
user=$(id -un)
label="TS_E2E_$$"
card=""
made_root=""
cleanup_card() {
  [ -n "$card" ] && rm -rf "$card"
  [ -n "$made_root" ] && rmdir "$made_root" 2>/dev/null
  cleanup
}
trap cleanup_card EXIT
if [ ! -d "/media/$user" ] && mkdir "/media/$user" 2>/dev/null; then made_root="/media/$user"; fi
if [ -d "/media/$user" ] && [ -w "/media/$user" ]; then
  media="/media/$user"
else
  media="$work/media"
  mkdir -p "$media"
  export TESSARON_MEDIA_ROOTS="$media"
  echo "note: /media/$user cannot be made; cards are looked for in $media (TESSARON_MEDIA_ROOTS)"
fi

start_xvfb

# The card's photos, filled beside the media root and moved in whole, as a mount appears.
mkdir -p "$work/staging/$label/DCIM/100TEST" "$work/archive" "$work/backup" "$work/client" "$work/export" "$work/bin"
# Three 8-megapixel frames of one camera, taken in September 2014: they land in one folder,
# archive/2014/09, and the export at 2048 px has to reduce them.
for n in 1 2 3; do cp "$SHARED/samples/jpeg/jolla_8mp.jpg" "$work/staging/$label/DCIM/100TEST/IMG_000$n.jpg"; done
chmod -R u+w "$work/staging"

# The folder picker answers with the content of $work/pick.
cat >"$work/bin/zenity" <<STUB
#!/bin/sh
cat "$work/pick"
STUB
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
pick() { printf '%s\n' "$1" >"$work/pick"; }

type_into() {  # type_into X Y TEXT: replaces a text field's content
  click_at "$1" "$2"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 40 "$3"
  sleep 0.4
}
wait_for() {  # wait_for WHAT COMMAND...: at most 20 s
  local what=$1
  shift
  for _ in $(seq 100); do "$@" && return 0; sleep 0.2; done
  fail "$what"
}

start_program
shot start
card="$media/$label"
mv "$work/staging/$label" "$card"
sleep 4
shot ingest_window
# The window opened by itself with the new card chosen and scanned.
pick "$work/archive"
click_at 496 436           # "Dossier cible…"
sleep 1.5                  # the picker answers from its own process, a few frames later
type_into 612 467 '{year}/{month}'
click_at 439 544           # "Copier aussi vers un backup"
shot ingest_backup
pick "$work/backup"
click_at 496 569           # the backup's "Dossier cible…"
sleep 1.5                  # the picker answers from its own process, a few frames later
click_at 541 637           # "Ingérer 3 photo(s)"
month="$work/archive/2014/09"
wait_for "the ingest did not copy the card" test -f "$month/IMG_0003.jpg" -a -f "$work/backup/2014/09/IMG_0003.jpg"
sleep 2
shot ingested
for n in 1 2 3; do
  cmp -s "$card/DCIM/100TEST/IMG_000$n.jpg" "$month/IMG_000$n.jpg" || fail "IMG_000$n.jpg differs from the card's"
  cmp -s "$card/DCIM/100TEST/IMG_000$n.jpg" "$work/backup/2014/09/IMG_000$n.jpg" || fail "the backup of IMG_000$n.jpg differs"
done
[ "$(find "$work/archive" -type f | wc -l)" = 3 ] || fail "the archive holds other files: $(find "$work/archive" -type f)"
click_at 961 286           # the ingest window's close button

# Tag the first two photos of the folder the ingest opened, then rename them with F2.
key t
key Right
key t
key F2
shot rename_window
click_at 704 367           # "Photos taguées (2)"
type_into 633 389 'client_{seq:2}'
shot rename_planned
click_at 592 490           # "Renommer 2 photo(s)"
shot renamed
click_at 911 342           # the rename window's close button
click_at 1302 21           # the header's "Copier / Déplacer…"
shot copy_window
pick "$work/client"
click_at 522 403           # "Photo courante": client_02.jpg, selected since the rename followed it
click_at 544 428           # "Dossier cible…"
sleep 1.5                  # the picker answers from its own process, a few frames later
click_at 590 495           # "Copier 1 photo(s)"
wait_for "nothing was copied to the client folder" test -f "$work/client/client_02.jpg"
sleep 1
shot copied
click_at 1265 21           # the header's "Exporter en JPEG…"
shot export_window
pick "$work/export"
click_at 522 304           # "Photo courante"
click_at 544 327           # "Dossier cible…"
sleep 1.5                  # the picker answers from its own process, a few frames later
click_at 589 570           # "Exporter 1 photo(s)", at the default "2048"
wait_for "nothing was exported" test -f "$work/export/client_02.jpg"
sleep 1
shot exported
close_program

# On disk: the renamed photos with their sidecars and records, the untouched third photo, the
# client copy with its sidecar and record, the export as a baseline JFIF file with its metadata.
names() { (cd "$1" && ls -A | sort | tr '\n' ' '); }
[ "$(names "$month")" = ".tessaron.json IMG_0003.jpg client_01.jpg client_01.xmp client_02.jpg client_02.xmp " ] ||
  fail "the archive folder holds: $(names "$month")"
[ "$(names "$work/client")" = ".tessaron.json client_02.jpg client_02.xmp " ] || fail "the client folder holds: $(names "$work/client")"
[ "$(names "$work/export")" = "client_02.jpg " ] || fail "the export folder holds: $(names "$work/export")"
cmp -s "$month/client_02.jpg" "$work/client/client_02.jpg" || fail "the client copy differs"
cmp -s "$month/client_02.xmp" "$work/client/client_02.xmp" || fail "the client copy's sidecar differs"
python3 - "$month" "$work/client" "$work/export/client_02.jpg" "$month/client_02.jpg" <<'PY' || fail "the files on disk are not as expected"
import json, struct, sys
month, client, exported, source = sys.argv[1:]
def tagged(folder):
    entries = json.load(open(folder + "/.tessaron.json"))["entries"]
    return sorted(k for k, v in entries.items() if v.get("tagged"))
assert tagged(month) == ["client_01.jpg", "client_02.jpg"], tagged(month)
assert tagged(client) == ["client_02.jpg"], tagged(client)

def segments(path):
    data = open(path, "rb").read()
    assert data[:2] == b"\xff\xd8" and data[-2:] == b"\xff\xd9"
    out, i = [], 2
    while True:
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        out.append((marker, data[i + 4:i + 2 + length]))
        if marker == 0xDA:
            return out
        i += 2 + length
segs = segments(exported)
kinds = [m for m, _ in segs]
# JFIF first, then the metadata the export keeps (EXIF, XMP, ICC, IPTC: application segments),
# then one baseline frame.
apps = [m for m in kinds if 0xE0 <= m <= 0xEF]
assert kinds[0] == 0xE0 and kinds[:len(apps)] == apps, [hex(k) for k in kinds]
assert kinds[len(apps):] == [0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA], [hex(k) for k in kinds]
assert any(m == 0xE2 and d.startswith(b"ICC_PROFILE\0") for m, d in segs), "no colour profile"
app0 = segs[0][1]
assert app0[:5] == b"JFIF\0" and app0[5:7] == b"\x01\x02" and app0[7] == 0 and app0[8:12] == b"\0\x01\0\x01", app0
sof = segs[kinds.index(0xC0)][1]
height, width = struct.unpack(">HH", sof[1:5])
assert sof[0] == 8 and sof[5] == 3 and all(sof[6 + 3 * c + 1] == 0x11 for c in range(3)), sof
src = dict(segments(source))[0xC0] if 0xC0 in dict(segments(source)) else None
sh, sw = struct.unpack(">HH", src[1:5])
scale = min(1.0, 2048 / max(sw, sh))
assert (width, height) == (round(sw * scale), round(sh * scale)), (width, height, sw, sh)
print(f"export: {width} x {height} (source {sw} x {sh}), segments {[hex(k) for k in kinds]}")
PY
echo "ok: ingest with backup, rename, copy and export checked on disk"
