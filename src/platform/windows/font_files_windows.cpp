// Fonts on Windows: installed font files live in the Fonts folder of the Windows folder, under
// the file names their families ship with.
#include <windows.h>

#include <filesystem>
#include <map>

#include "platform/font_files.h"

namespace tessaron::platform {

std::string find_font_file(const std::string& family) {
    static const std::map<std::string, const wchar_t*> files = {
        {"DejaVu Sans", L"DejaVuSans.ttf"},
        {"DejaVu Sans Mono", L"DejaVuSansMono.ttf"},
        {"Symbola", L"Symbola.ttf"},
    };
    auto it = files.find(family);
    if (it == files.end()) return {};
    wchar_t windows_dir[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows_dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    const std::filesystem::path file = std::filesystem::path(windows_dir) / L"Fonts" / it->second;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    return file.string();
}

}  // namespace tessaron::platform
