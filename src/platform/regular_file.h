#pragma once
// Paths are UTF-8 text on every system.
// Opening files that other programs may have replaced by anything. A sidecar or a photo named
// like one can be a FIFO (open() would wait for a writer for ever), a link to /dev/zero (a read
// that never ends) or a device: only regular files, or symbolic links to them, are opened; the
// open never blocks, and reads stop at a bound.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/result.h"

namespace tessaron {

// What identifies one version of a file on disk: a file replaced by another, or written again,
// differs in at least one of these (the change time moves on every write and rename). On Windows
// `inode` is the file index, `device` the volume serial, and the change time the last change of
// the file's record.
struct FileStamp {
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp parts that only change when the file's content or identity changes: size,
// modification time and identity (the change time also moves when a file is only renamed, so a
// stamp taken before renaming a file into place still matches after).
struct ContentStamp {
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    bool operator==(const ContentStamp&) const = default;
};
inline ContentStamp content_of(const FileStamp& s) { return {s.size, s.mtime_ns, s.inode, s.device}; }

// The stamp of the file the path leads to (links followed); none when nothing is there or it
// cannot be looked at.
std::optional<FileStamp> file_stamp(const std::string& path);

// The error text for a path that exists but is not a regular file.
inline constexpr const char* NOT_A_REGULAR_FILE = "not a regular file";

// Opens a regular file (or a link to one) for reading in binary mode, never blocking: the path is
// looked at first, opened without waiting (O_NONBLOCK on Linux), and the open file checked again
// (it may have been swapped in between). Errors: the system's text, or NOT_A_REGULAR_FILE. The
// caller closes the stream (fclose). `stamp`, when given, receives the open file's stamp.
// `follow_links` false: a path that is a symbolic link is refused, even one swapped in after the
// look.
Result<std::FILE*> open_regular_file(const std::string& path, FileStamp* stamp = nullptr, bool follow_links = true);

// How many bytes lie between the stream's position and the file's end (the position is kept);
// none when the stream cannot seek.
std::optional<uint64_t> bytes_left_in(std::FILE* file);

struct BoundedRead {
    enum class Outcome {
        read,       // `bytes` holds the whole file
        missing,    // nothing at that path
        too_large,  // larger than the bound: nothing was kept
    };
    Outcome outcome = Outcome::missing;
    std::string bytes;
    FileStamp stamp;  // of the file opened (read and too_large)
    // The path is a symbolic link (read through only under LinkRule::inside_folder's terms).
    bool linked = false;
};

// How read_regular_file treats a path that is a symbolic link.
enum class LinkRule {
    follow,  // wherever it leads (photos)
    // Only when it leads to a file inside the path's own folder or below: a sidecar of a folder
    // that came from an archive or a card must not make the program read elsewhere. A link
    // leading outside is an error (LINK_LEADS_OUTSIDE); a dangling one is missing.
    inside_folder,
};

inline constexpr const char* LINK_LEADS_OUTSIDE = "lien symbolique";

// Reads a whole regular file of at most `max_bytes`. A file that grows past the bound while being
// read counts as too large. Errors: as open_regular_file, and read errors.
Result<BoundedRead> read_regular_file(const std::string& path, uint64_t max_bytes, LinkRule links = LinkRule::follow);

// Whether the path itself (not what it leads to) is a symbolic link.
bool is_symbolic_link(const std::string& path);

// Whether anything is at the path itself: a file, a folder, or a link even when it leads nowhere.
bool something_at(const std::string& path);

}  // namespace tessaron
