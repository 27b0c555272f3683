/*
 * Turns Win32 error codes into UTF-8 text, brings paths into the prefixed absolute form and tells
 * what entry stands at a path. long_path_utf8 converts and then relies on long_path, whose result
 * is the form look_at takes. When a look finds nothing, the reason is left in GetLastError, which
 * the caller must read before making another Win32 call.
 */
#include "platform/windows/win32.h"

#include <vector>

#include "platform/utf16.h"

namespace tessaron::platform::win {

Error error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text;
    if (size > 0 && buffer) text.assign(buffer, buffer + size);
    // The system allocated this buffer, so LocalFree must release it once the text is copied.
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
    // A code without a system text, or with one that does not convert, falls through to the bare
    // number below.
    if (auto utf8 = utf16_to_utf8(text); utf8 && !utf8->empty()) return make_error(*utf8);
    return make_error("Windows error " + std::to_string(code));
}

std::wstring long_path(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.rfind(L"\\\\?\\", 0) == 0) return given;
    // GetFullPathNameW does what the prefix turns off: '/' becomes '\', "." and ".." are resolved
    // and a relative path is taken from the current folder.
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        // If the full form cannot be had, the path goes back as given, without the prefix.
        if (n == 0) return given;
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.assign(n, L'\0');
    }
    // \\server\share loses its two leading backslashes and becomes \\?\UNC\server\share; C:\a
    // becomes \\?\C:\a.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::optional<std::wstring> long_path_utf8(std::string_view path) {
    const auto wide = utf8_to_utf16(path);
    if (!wide) return std::nullopt;
    return long_path(std::filesystem::path(std::wstring(wide->begin(), wide->end())));
}

PathLook look_at(const std::wstring& long_path) {
    PathLook look;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(long_path.c_str(), GetFileExInfoStandard, &data)) return look;
    look.exists = true;
    look.attributes = data.dwFileAttributes;
    look.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Only the reparse tag tells a link from a cloud placeholder or a deduplicated file.
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileExW(long_path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) {
            // dwReserved0 holds the reparse tag when the entry has the reparse attribute. If the
            // search fails, `link` stays false.
            look.link = is_link_tag(found.dwReserved0);
            FindClose(search);
        }
    }
    return look;
}

}  // namespace tessaron::platform::win
