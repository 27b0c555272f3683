// Folder listing on Windows: FindFirstFileExW gives each entry's attributes and reparse tag
// with its name, so only links need a query of their own when followed.
#include "platform/platform.h"
#include "platform/utf16.h"
#include "platform/windows/win32.h"

namespace tessaron::platform {

namespace {

// What a link leads to: opened through the link, as the file or folder at its end.
EntryKind kind_behind_link(const std::wstring& path) {
    win::Handle target(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.valid()) return EntryKind::unknown;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(target.get(), &info)) return EntryKind::unknown;
    if (GetFileType(target.get()) != FILE_TYPE_DISK) return EntryKind::other;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::folder : EntryKind::regular;
}

}  // namespace

std::optional<std::vector<FolderEntry>> list_folder(const fs::path& folder, Links links) {
    std::wstring base = win::long_path(folder);
    if (!base.empty() && base.back() != L'\\') base.push_back(L'\\');
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((base + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty folder still lists "." (and a drive root nothing at all).
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
        return std::nullopt;
    }
    std::vector<FolderEntry> entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        auto utf8 = utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), name.size()));
        if (!utf8) continue;  // no UTF-8 name can reach it
        EntryKind kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::folder : EntryKind::regular;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && win::is_link_tag(found.dwReserved0))
            kind = links == Links::follow ? kind_behind_link(base + std::wstring(name)) : EntryKind::symbolic_link;
        entries.push_back(FolderEntry{std::move(*utf8), kind});
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return std::nullopt;
    return entries;
}

}  // namespace tessaron::platform
