#!/usr/bin/env bash
# Builds the Windows implementation of the platform layer with mingw-w64, so that it keeps
# compiling while development happens on Linux. The objects are linked into a throw-away DLL:
# a DLL may not leave symbols unresolved, so a missing function or system library fails here too.
# Usage: scripts/check-windows-build.sh   (MINGW_CXX overrides the compiler)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cxx="${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "check-windows-build: $cxx not found (Debian package g++-mingw-w64-x86-64-posix)" >&2
  exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

sources=(
  src/platform/windows/platform_windows.cpp
  src/platform/windows/font_files_windows.cpp
  src/platform/windows/win32.cpp
  src/platform/windows/atomic_file_windows.cpp
  src/platform/windows/regular_file_windows.cpp
  src/platform/windows/folder_listing_windows.cpp
  src/platform/windows/thread_priority_windows.cpp
  src/platform/temporary_names.cpp
  src/platform/file_ops_shared.cpp
  src/platform/utf16.cpp
  src/common/utf8.cpp
)
objects=()
for source in "${sources[@]}"; do
  object="$out/$(basename "$source" .cpp).o"
  "$cxx" -std=c++20 -Wall -Wextra -Werror -O1 -I "$root/src" -c "$root/$source" -o "$object"
  objects+=("$object")
done
"$cxx" -shared -o "$out/tessaron_platform.dll" "${objects[@]}" -static-libgcc -static-libstdc++ \
  -lole32 -lshell32 -luuid
echo "check-windows-build: ok (${#sources[@]} files compiled and linked with $cxx)"
