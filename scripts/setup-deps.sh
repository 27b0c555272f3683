#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing tessaron needs.
# Runs apt-get as root, or through sudo for a normal user. Skips the install when all are present.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config
  # libraries
  libimgui-dev libstb-dev libglfw3-dev libgl-dev libjpeg-dev libturbojpeg0-dev
  nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libpugixml-dev libfontconfig-dev
  # run time: fonts, folder picker, desktop opener
  fontconfig fonts-dejavu-core fonts-symbola zenity xdg-utils
  # tests: GoogleTest, headless X server and its tools, the fuzz compiler, the Windows cross-compiler,
  # the peers that read our XMP files back
  libgtest-dev libgmock-dev xvfb xdotool x11-utils imagemagick libgl1-mesa-dri
  clang-14 libclang-rt-14-dev g++-mingw-w64-x86-64 libimage-exiftool-perl exiv2
  # benchmarks: the reference tools they are compared with
  libjpeg-turbo-progs libvips-tools python3 bc
)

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
