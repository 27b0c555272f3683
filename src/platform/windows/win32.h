#pragma once
// What the Windows files of the platform layer share: error texts and the form in which paths
// cross the Win32 API (UTF-16, absolute, with the \\?\ prefix so that paths longer than
// MAX_PATH work).
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00  // Windows 10
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessaron::platform::win {

// The system's own description of a Win32 error code, as UTF-8 without the trailing line end.
Error error_text(DWORD code);
inline Error last_error_text() { return error_text(GetLastError()); }

// `path` (UTF-16 already, as fs::path holds it on Windows) made absolute and given the long-path
// prefix "\\?\" ("\\?\UNC\" for a network share). A path already in that form is kept.
std::wstring long_path(const std::filesystem::path& path);

// The same for a UTF-8 path; none when it is not valid UTF-8.
std::optional<std::wstring> long_path_utf8(std::string_view path);

// The file index and volume serial of an open file, as one number each.
struct Identity {
    uint64_t volume = 0;
    uint64_t index = 0;
};

// 100-nanosecond ticks since 1601 as nanoseconds.
inline int64_t nanoseconds_of(int64_t ticks) { return ticks * 100; }
inline int64_t nanoseconds_of(FILETIME t) {
    return nanoseconds_of(static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime));
}

// What is at a path itself, links not followed.
struct PathLook {
    bool exists = false;
    bool link = false;    // a symbolic link or a junction (not any reparse point: cloud files are files)
    bool folder = false;  // the entry itself is a folder (for a link: a folder link)
    DWORD attributes = 0;
};
PathLook look_at(const std::wstring& long_path);

// Whether a reparse tag makes the entry a link.
inline bool is_link_tag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// Closes a handle when it goes.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    // Closes now: 0, or the error CloseHandle reports.
    DWORD close() {
        DWORD error = 0;
        if (valid() && !CloseHandle(h_)) error = GetLastError();
        h_ = INVALID_HANDLE_VALUE;
        return error;
    }
    void reset() { (void)close(); }

private:
    HANDLE h_;
};

}  // namespace tessaron::platform::win
