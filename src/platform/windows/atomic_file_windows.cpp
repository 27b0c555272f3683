// Atomic replacement of files on Windows: a temporary file, FlushFileBuffers, then a rename over
// the target with write-through (MoveFileExW), or ReplaceFileW when a reader that does not share
// deletion keeps the rename from happening.
#include <algorithm>
#include <atomic>
#include <string>

#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/utf16.h"
#include "platform/windows/win32.h"

namespace tessaron {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a replaced file passes on to its new content (read-only would refuse the rename).
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::optional<ContentStamp> content_stamp_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    ContentStamp s;
    s.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    s.mtime_ns = platform::win::nanoseconds_of(info.ftLastWriteTime);
    s.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    s.device = info.dwVolumeSerialNumber;
    return s;
}

std::wstring folder_of(const std::wstring& long_path) {
    const size_t slash = long_path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring(L".") : long_path.substr(0, slash);
}

}  // namespace

std::filesystem::path resolve_final_link(const std::filesystem::path& target) {
    const std::wstring path = platform::win::long_path(target);
    if (!platform::win::look_at(path).link) return target;
    platform::win::Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return target;  // dangling: the link itself is what gets replaced
    std::wstring out(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n =
            GetFinalPathNameByHandleW(file.get(), out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
        if (n == 0) return target;
        if (n < out.size()) {
            out.resize(n);
            return std::filesystem::path(out);
        }
        out.assign(n, L'\0');
    }
    return target;
}

std::optional<ContentStamp> content_stamp(const std::filesystem::path& path) {
    platform::win::Handle file(CreateFileW(platform::win::long_path(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL,
                                           nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return std::nullopt;
    return content_stamp_of(file.get());
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes, bool durable, TargetLink links,
                         ContentStamp* written) {
    static std::atomic<unsigned long> counter{0};
    const std::wstring given = platform::win::long_path(target);
    if (links == TargetLink::refuse && platform::win::look_at(given).link) return make_error(LINKED_TARGET);
    const std::wstring final_path =
        links == TargetLink::follow ? platform::win::long_path(resolve_final_link(target)) : given;
    const std::wstring tmp = folder_of(final_path) + L"\\" +
                             std::wstring(TEMPORARY_FILE_PREFIX.begin(), TEMPORARY_FILE_PREFIX.end()) +
                             std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter.fetch_add(1));

    const platform::win::PathLook old = platform::win::look_at(final_path);
    const bool replacing = old.exists && !old.folder && !old.link;

    // CREATE_NEW: never through a link, never onto a file someone else created under that name.
    platform::win::Handle file(CreateFileW(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return platform::win::last_error_text();
    auto fail = [&](DWORD error) {
        file.reset();
        DeleteFileW(tmp.c_str());
        return platform::win::error_text(error);
    };
    for (size_t done = 0; done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, DWORD{1} << 30));
        DWORD n = 0;
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &n, nullptr)) return fail(GetLastError());
        if (n == 0) return fail(ERROR_WRITE_FAULT);
        done += n;
    }
    if (replacing && (old.attributes & KEPT_ATTRIBUTES) != 0) {
        FILE_BASIC_INFO basic{};  // zero times: left as they are
        basic.FileAttributes = old.attributes & KEPT_ATTRIBUTES;
        if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic)) return fail(GetLastError());
    }
    if (durable && !FlushFileBuffers(file.get())) return fail(GetLastError());
    if (written) {
        // The stamp of these bytes, taken before the rename: after it another writer may already
        // have replaced the file, and that change must not pass for ours.
        const auto stamp = content_stamp_of(file.get());
        if (!stamp) return fail(GetLastError());
        *written = *stamp;
    }
    if (const DWORD error = file.close(); error != 0) {
        DeleteFileW(tmp.c_str());
        return platform::win::error_text(error);
    }
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    if (MoveFileExW(tmp.c_str(), final_path.c_str(), flags)) return ok_status();
    DWORD error = GetLastError();
    if (replacing && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)) {
        // A reader holds the file without sharing deletion: ReplaceFileW swaps the content in
        // while that reader keeps the old one.
        if (ReplaceFileW(final_path.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return ok_status();
        error = GetLastError();
    }
    DeleteFileW(tmp.c_str());
    return platform::win::error_text(error);
}

size_t remove_stale_temporaries(const std::filesystem::path& folder) {
    const auto entries = platform::list_folder(folder);
    if (!entries) return 0;
    size_t removed = 0;
    for (const platform::FolderEntry& e : *entries) {
        if (e.kind != platform::EntryKind::regular) continue;
        const auto owner = temporary_file_owner(e.name);
        if (!owner || platform::process_alive(*owner)) continue;
        const auto name = platform::utf8_to_utf16(e.name);
        if (!name) continue;
        const std::wstring full = platform::win::long_path(folder) + L"\\" + std::wstring(name->begin(), name->end());
        if (DeleteFileW(full.c_str())) ++removed;
    }
    return removed;
}

}  // namespace tessaron
