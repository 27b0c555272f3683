// Regular-file checks and bounded reads on Windows. Files are opened sharing read, write and
// delete, so that a reader never keeps another program (or our own atomic replace) from
// replacing the file.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/regular_file.h"
#include "platform/utf16.h"
#include "platform/windows/win32.h"

namespace tessaron {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// These codes mean that nothing is there, and read_regular_file turns them into an ordinary
// answer. Access denied, for one, is not among them and stays an error.
bool is_missing_error(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH;
}

// Two queries are needed because the change time is only in FILE_BASIC_INFO, while the size, file
// index and volume serial come from the by-handle information. If either fails there is no stamp
// at all, not a half-filled one.
std::optional<FileStamp> stamp_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    FileStamp s;
    // The size comes as two 32-bit halves: high 1 and low 5 give 4294967296 + 5 = 4294967301. The
    // high half is widened first, since shifting a 32-bit value by 32 is undefined.
    s.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    s.mtime_ns = platform::win::nanoseconds_of(info.ftLastWriteTime);
    s.ctime_ns = platform::win::nanoseconds_of(basic.ChangeTime.QuadPart);
    s.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    s.device = info.dwVolumeSerialNumber;
    return s;
}

// An open handle on a regular file: a disk file that is not a folder.
bool is_regular(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The checks of a freshly opened file: regular, and its stamp when asked.
Result<HANDLE> finish_open(platform::win::Handle& file, FileStamp* stamp) {
    if (!is_regular(file.get())) return make_error(NOT_A_REGULAR_FILE);
    if (stamp) {
        const auto s = stamp_of(file.get());
        if (!s) return platform::win::last_error_text();
        *stamp = *s;
    }
    // Ownership passes to the caller only here; on the earlier returns the handle stays in `file`,
    // whose destructor closes it.
    return file.release();
}

// Opens for reading; the error code on failure.
Result<HANDLE> open_regular_handle(const std::wstring& path, FileStamp* stamp, bool follow_links, DWORD& error) {
    // Stays 0 when the entry is refused as not regular, so a caller can tell a refusal from a
    // failed look or open.
    error = 0;
    const platform::win::PathLook look = platform::win::look_at(path);
    if (!look.exists) {
        error = GetLastError();
        return platform::win::error_text(error);
    }
    if (look.folder || (look.link && !follow_links)) return make_error(NOT_A_REGULAR_FILE);
    // Without following, the entry itself is opened and its tag checked on the handle: a link
    // swapped in after the look is refused too. Other reparse points (cloud placeholders) are
    // then opened again normally, so that the system fetches their content.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    platform::win::Handle file(CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file.valid()) {
        error = GetLastError();
        return platform::win::error_text(error);
    }
    if (!follow_links) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag))
            return platform::win::last_error_text();
        if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            if (platform::win::is_link_tag(tag.ReparseTag)) return make_error(NOT_A_REGULAR_FILE);
            file.reset();
            platform::win::Handle reopened(CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                                       FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!reopened.valid()) {
                error = GetLastError();
                return platform::win::error_text(error);
            }
            return finish_open(reopened, stamp);
        }
    }
    return finish_open(file, stamp);
}

// The final path of what `path` leads to, in the system's one form for it; none when nothing.
std::optional<std::wstring> final_path(const std::wstring& path) {
    // Backup semantics is what lets CreateFileW open a folder, which read_regular_file needs for
    // the link's parent. Links are followed, so a dangling one fails here.
    platform::win::Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return std::nullopt;
    std::wstring out(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The result leaves out the terminating null on success but includes it when the buffer is
        // too small. For a 300-character path the first call returns 301, the buffer grows to 301,
        // and the second call returns 300, which fits and becomes the length.
        const DWORD n = GetFinalPathNameByHandleW(file.get(), out.data(), static_cast<DWORD>(out.size()),
                                                  FILE_NAME_NORMALIZED);
        if (n == 0) return std::nullopt;
        if (n < out.size()) {
            out.resize(n);
            return out;
        }
        out.assign(n, L'\0');
    }
    return std::nullopt;
}

}  // namespace

// Stamps what the path leads to, links followed, folders as well as files. None covers a path that
// is not UTF-8, cannot be opened or cannot be queried.
std::optional<FileStamp> file_stamp(const std::string& path) {
    const auto wide = platform::win::long_path_utf8(path);
    if (!wide) return std::nullopt;
    platform::win::Handle file(CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return std::nullopt;
    return stamp_of(file.get());
}

Result<std::FILE*> open_regular_file(const std::string& path, FileStamp* stamp, bool follow_links) {
    const auto wide = platform::win::long_path_utf8(path);
    if (!wide) return platform::win::error_text(ERROR_NO_UNICODE_TRANSLATION);
    DWORD error = 0;
    auto handle = open_regular_handle(*wide, stamp, follow_links, error);
    if (!handle) return make_error(handle.error());
    // On success the descriptor owns the handle, so closing the descriptor, or later the FILE,
    // closes the handle too; on failure the handle is still ours and needs CloseHandle. _O_BINARY
    // keeps line ends as they are in the file.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.value()), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle.value());
        return make_error("cannot open file");
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (!file) {
        _close(fd);  // closes the handle too
        return make_error("cannot open file");
    }
    return file;
}

bool is_symbolic_link(const std::string& path) {
    const auto wide = platform::win::long_path_utf8(path);
    return wide && platform::win::look_at(*wide).link;
}

// A dangling link counts as something, since look_at describes the entry itself.
bool something_at(const std::string& path) {
    const auto wide = platform::win::long_path_utf8(path);
    return wide && platform::win::look_at(*wide).exists;
}

// Measures by seeking to the end and back, so the read position is unchanged on success: at byte
// 30 of 100 the answer is 70. A position already past the end gives none.
std::optional<uint64_t> bytes_left_in(std::FILE* file) {
    const int64_t here = _ftelli64(file);
    if (here < 0 || _fseeki64(file, 0, SEEK_END) != 0) return std::nullopt;
    const int64_t end = _ftelli64(file);
    if (_fseeki64(file, here, SEEK_SET) != 0 || end < here) return std::nullopt;
    return static_cast<uint64_t>(end - here);
}

Result<BoundedRead> read_regular_file(const std::string& path, uint64_t max_bytes, LinkRule links) {
    BoundedRead out;
    const auto wide = platform::win::long_path_utf8(path);
    if (!wide) return platform::win::error_text(ERROR_NO_UNICODE_TRANSLATION);
    std::wstring target = *wide;
    const platform::win::PathLook look = platform::win::look_at(target);
    if (!look.exists) {
        // A missing file is not an error: the result goes back with its outcome as constructed and
        // no bytes.
        if (is_missing_error(GetLastError())) return out;
        return platform::win::last_error_text();
    }
    if (links == LinkRule::inside_folder && look.link) {
        // Set before the link is resolved, so that a dangling link is reported as linked too.
        out.linked = true;
        // Where the link leads, compared in the system's own final form with its folder's.
        const auto resolved = final_path(target);
        if (!resolved) return out;  // dangling: nothing to read
        const size_t slash = target.find_last_of(L'\\');
        const auto folder = final_path(target.substr(0, slash));
        if (!folder) return platform::win::last_error_text();
        std::wstring inside = *folder;
        // Without the closing backslash, a folder ending in \photos would also match
        // \photos2\a.xmp. A drive root already ends in one.
        if (inside.back() != L'\\') inside.push_back(L'\\');
        if (resolved->rfind(inside, 0) != 0) return make_error(LINK_LEADS_OUTSIDE);
        target = *resolved;
    }
    FileStamp stamp;
    DWORD error = 0;
    auto opened = open_regular_handle(target, &stamp, true, error);
    if (!opened) {
        // The file can vanish between the look and the open, which counts as missing too; a
        // refusal leaves `error` at 0 and is passed on.
        if (is_missing_error(error)) return out;
        return make_error(opened.error());
    }
    platform::win::Handle file(opened.value());
    out.stamp = stamp;
    // The limit is inclusive: with max_bytes 10, a 10-byte file is read and an 11-byte one is not.
    // The stamp is already set, so a file that is too large still reports it.
    if (stamp.size > max_bytes) {
        out.outcome = BoundedRead::Outcome::too_large;
        return out;
    }
    out.bytes.reserve(static_cast<size_t>(stamp.size));
    char buf[65536];
    while (true) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buf, sizeof buf, &got, nullptr)) return platform::win::last_error_text();
        if (got == 0) break;
        out.bytes.append(buf, got);
        // The file may grow after its stamp was taken, so the limit is checked again on what
        // really arrived; the excess held is at most one buffer, 64 KiB.
        if (out.bytes.size() > max_bytes) {
            out.bytes.clear();
            out.bytes.shrink_to_fit();
            out.outcome = BoundedRead::Outcome::too_large;
            return out;
        }
    }
    out.outcome = BoundedRead::Outcome::read;
    return out;
}

}  // namespace tessaron
