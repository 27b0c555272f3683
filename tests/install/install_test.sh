#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR as `make install` does (cmake --install, the default
# prefix /usr/local), checks what a Linux desktop reads from it, then removes it with the
# Makefile's `make uninstall` and checks that nothing is left.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
prefix=/usr/local

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate rsvg-convert compare identify; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup-deps.sh test)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dest="$work/dest"
root="$dest$prefix"

DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }

expected=(
  bin/tessaron
  share/applications/tessaron.desktop
  share/icons/hicolor/128x128/apps/tessaron.png
  share/icons/hicolor/scalable/apps/tessaron.svg
)
installed=$(cd "$dest" && find . -type f | sed 's|^\./||' | sort)
want=$(printf "${prefix#/}/%s\n" "${expected[@]}" | sort)
[ "$installed" = "$want" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$want") <(echo "$installed") || true)"

# The program: executable, and it starts (without a display it says why on standard error and
# fails, which shows that its libraries resolve).
[ -x "$root/bin/tessaron" ] || fail "bin/tessaron is not executable"
mkdir -p "$work/home"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" \
  "$root/bin/tessaron" >"$work/run.out" 2>"$work/run.err" </dev/null
status=$?
set -e
[ "$status" -ne 0 ] && grep -q "tessaron:" "$work/run.err" ||
  fail "the installed program did not start and report the missing display (status $status): $(cat "$work/run.err")"

# The desktop entry.
entry="$root/share/applications/tessaron.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
key() { grep -E "^$1=" "$entry" | head -n1 | cut -d= -f2-; }
[ "$(key Exec)" = "tessaron %f" ] || fail "Exec is '$(key Exec)'"
[ "$(key Icon)" = "tessaron" ] || fail "Icon is '$(key Icon)'"
[ "$(key Type)" = "Application" ] || fail "Type is '$(key Type)'"
[ "$(key Categories)" = "Graphics;Photography;" ] || fail "Categories is '$(key Categories)'"
[ -n "$(key 'GenericName')" ] && [ -n "$(key 'GenericName\[fr\]')" ] || fail "no English and French generic names"
[ -n "$(key 'Comment')" ] && [ -n "$(key 'Comment\[fr\]')" ] || fail "no English and French comments"
mime=";$(key MimeType)"
for t in inode/directory image/jpeg; do
  [[ "$mime" == *";$t;"* ]] || fail "MimeType lacks $t"
done
# Every extension the program opens: its type in the system's MIME database, where the database
# knows it, must be in the entry; so must the usual name of the others.
declare -A raw_types=(
  [jpg]=image/jpeg [jpeg]=image/jpeg [cr2]=image/x-canon-cr2 [cr3]=image/x-canon-cr3
  [nef]=image/x-nikon-nef [nrw]=image/x-nikon-nrw [arw]=image/x-sony-arw [sr2]=image/x-sony-sr2
  [srf]=image/x-sony-srf [raf]=image/x-fuji-raf [dng]=image/x-adobe-dng [orf]=image/x-olympus-orf
  [rw2]=image/x-panasonic-rw2 [pef]=image/x-pentax-pef [srw]=image/x-samsung-srw
  [3fr]=image/x-hasselblad-3fr [erf]=image/x-epson-erf [iiq]=image/x-phaseone-iiq
)
[ "${#raw_types[@]}" -eq 18 ] || fail "the table should hold the 18 extensions"
globs=/usr/share/mime/globs2
for ext in "${!raw_types[@]}"; do
  t=${raw_types[$ext]}
  if [ -r "$globs" ]; then
    known=$(awk -F: -v g="*.$ext" 'tolower($3) == g { print $2; exit }' "$globs")
    [ -n "$known" ] && t=$known
  fi
  [[ "$mime" == *";$t;"* ]] || fail "MimeType lacks $t (.$ext)"
done

# The icons: the SVG renders, the PNG is 128 x 128 and is the SVG's picture.
svg="$root/share/icons/hicolor/scalable/apps/tessaron.svg"
png="$root/share/icons/hicolor/128x128/apps/tessaron.png"
rsvg-convert -w 128 -h 128 "$svg" -o "$work/rendered.png" || fail "the SVG icon does not render"
[ "$(identify -format '%w x %h' "$png")" = "128 x 128" ] || fail "the PNG icon is $(identify -format '%w x %h' "$png")"
differing=$(compare -metric AE -fuzz 2% "$work/rendered.png" "$png" null: 2>&1 || true)
[ "${differing%% *}" = 0 ] || fail "the PNG icon is not the SVG's picture ($differing pixels differ): render it again with
  rsvg-convert -w 128 -h 128 data/icons/tessaron.svg -o data/icons/tessaron-128.png"

# make uninstall takes everything away again.
make -s -C "$source_dir" uninstall DESTDIR="$dest" PREFIX="$prefix" >/dev/null || fail "make uninstall failed"
left=$(cd "$dest" && find . -type f)
[ -z "$left" ] || fail "make uninstall left: $left"
echo "install test: ok"
