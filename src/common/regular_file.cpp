/*
 * Opens and reads files only if they are regular, and takes their stamps from stat data.
 * read_regular_file gets its descriptor and stamp from open_regular_file, then reads up to a byte
 * limit, keeping a missing file and one that is too large apart from real errors.
 */
#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaron {

namespace {

FileStamp stamp_from(const struct stat& st) {
    FileStamp s;
    s.size = static_cast<uint64_t>(st.st_size);
    s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.device = static_cast<uint64_t>(st.st_dev);
    return s;
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stamp_from(st);
}

// On success the caller owns the descriptor and must close it; `stamp` may be null and is filled
// only on success.
Result<int> open_regular_file(const std::string& path, FileStamp* stamp) {
    // Looking first keeps open() away from devices, whose open alone can have effects.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) return make_error(std::strerror(errno));
    if (!S_ISREG(before.st_mode)) return make_error(NOT_A_REGULAR_FILE);
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting if a FIFO has taken the path's place since the
        // stat.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return make_error(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const std::string err = std::strerror(errno);
        ::close(fd);
        return make_error(err);
    }
    // Checked again on the descriptor, since the path may have come to name something else between
    // stat and open.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return make_error(NOT_A_REGULAR_FILE);
    }
    if (stamp) *stamp = stamp_from(st);
    return fd;
}

Result<BoundedRead> read_regular_file(const std::string& path, uint64_t max_bytes) {
    BoundedRead out;
    FileStamp stamp;
    auto opened = open_regular_file(path, &stamp);
    if (!opened) {
        struct stat st {};
        // A missing path, or one that runs through something other than a folder, returns `out`
        // with no stamp or bytes set instead of an error. lstat does not follow a final link, so a
        // dangling link passes here and is caught by the stat below.
        if (::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return out;
        // A link whose target is missing is nothing to read either.
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return out;
        return make_error(opened.error());
    }
    const int fd = opened.value();
    out.stamp = stamp;
    // Refuses by the stamped size before anything is reserved or read; a file of exactly max_bytes
    // is accepted.
    if (stamp.size > max_bytes) {
        ::close(fd);
        out.outcome = BoundedRead::Outcome::too_large;
        return out;
    }
    out.bytes.reserve(static_cast<size_t>(stamp.size));
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string err = std::strerror(errno);
            ::close(fd);
            return make_error(err);
        }
        out.bytes.append(buf, static_cast<size_t>(n));
        // The file may grow after its size was taken, so the limit is also applied to the bytes
        // actually read.
        if (out.bytes.size() > max_bytes) {
            ::close(fd);
            out.bytes.clear();
            out.bytes.shrink_to_fit();
            out.outcome = BoundedRead::Outcome::too_large;
            return out;
        }
    }
    ::close(fd);
    out.outcome = BoundedRead::Outcome::read;
    return out;
}

}  // namespace tessaron
