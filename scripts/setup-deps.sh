#!/usr/bin/env bash
# Installs the Debian 12 packages tessaron needs, in two sets:
#   scripts/setup-deps.sh program   what building and running the program needs (make run)
#   scripts/setup-deps.sh test      that, plus the test, fuzzing and benchmark tools (make test)
# Runs apt-get as root, or through sudo for a normal user. Installs nothing when all are present;
# otherwise refreshes the package lists first, so that a fresh machine finds current versions.
set -euo pipefail

set_name=${1:-test}

PROGRAM_PACKAGES=(
  # build
  build-essential cmake pkg-config
  # libraries
  libimgui-dev libstb-dev libglfw3-dev libgl-dev libjpeg-dev libturbojpeg0-dev
  nlohmann-json3-dev libcurl4-openssl-dev libpugixml-dev libfontconfig-dev liblcms2-dev
  # run time: OpenGL drivers, fonts, folder picker, desktop opener
  libgl1-mesa-dri fontconfig fonts-dejavu-core fonts-symbola zenity xdg-utils
)

TEST_PACKAGES=(
  # GoogleTest and the HTTP server the client tests talk to
  libgtest-dev libgmock-dev libcpp-httplib-dev
  # headless X server and its tools
  xvfb xdotool x11-utils imagemagick
  # the fuzz compiler, the Windows cross-compiler
  clang-14 libclang-rt-14-dev g++-mingw-w64-x86-64
  # the peers that read our XMP files back
  libimage-exiftool-perl exiv2
  # the installed desktop entry and icon: validator, SVG renderer
  desktop-file-utils librsvg2-bin
  # benchmarks: the reference tools they are compared with
  libjpeg-turbo-progs libvips-tools python3 bc
)

case "$set_name" in
  program) PACKAGES=("${PROGRAM_PACKAGES[@]}") ;;
  test) PACKAGES=("${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [program|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
