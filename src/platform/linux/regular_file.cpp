// Regular-file checks and bounded reads on Linux.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tessaron {

namespace {

FileStamp stamp_from(const struct stat& st) {
    FileStamp s;
    s.size = static_cast<uint64_t>(st.st_size);
    // Widened to 64 bits before multiplying, so the product is not computed in a narrower time
    // type; 2 s and 5 ns give 2000000005.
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

namespace {

// On success the caller owns the descriptor and must close it. The stamp is written only then, and
// comes from fstat, so it describes the file opened and not whatever the path names later.
Result<int> open_regular_descriptor(const std::string& path, FileStamp* stamp, bool follow_links) {
    // Looking first keeps open() away from devices, whose open alone can have effects.
    struct stat before {};
    if ((follow_links ? ::stat(path.c_str(), &before) : ::lstat(path.c_str(), &before)) != 0)
        return make_error(std::strerror(errno));
    if (!S_ISREG(before.st_mode)) return make_error(NOT_A_REGULAR_FILE);
    int fd;
    do {
        // O_NONBLOCK keeps the open from hanging should a FIFO have taken the file's place since
        // the check above. O_NOFOLLOW refuses a link only as the last part of the path; links
        // among the parent folders are still followed.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return make_error(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // The text is fetched before close, which may change errno.
        const std::string err = std::strerror(errno);
        ::close(fd);
        return make_error(err);
    }
    // The path can change hands between the first look and the open, so the kind is checked again
    // on the descriptor itself.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return make_error(NOT_A_REGULAR_FILE);
    }
    if (stamp) *stamp = stamp_from(st);
    return fd;
}

}  // namespace

// Once fdopen succeeds the descriptor belongs to the stream, and fclose closes both; if it fails,
// the descriptor is still ours to close.
Result<std::FILE*> open_regular_file(const std::string& path, FileStamp* stamp, bool follow_links) {
    auto fd = open_regular_descriptor(path, stamp, follow_links);
    if (!fd) return make_error(fd.error());
    // Cleared so that a failure that sets no errno gets the fallback text and not the message of
    // an older error.
    errno = 0;
    std::FILE* file = ::fdopen(fd.value(), "rb");
    if (!file) {
        const std::string err = errno ? std::strerror(errno) : std::string("cannot open file");
        ::close(fd.value());
        return make_error(err);
    }
    return file;
}

bool is_symbolic_link(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Measures by seeking to the end and back, so the caller's position is kept: at byte 30 of 100 the
// answer is 70. None when the stream cannot seek or the position lies beyond the end.
std::optional<uint64_t> bytes_left_in(std::FILE* file) {
    const off_t here = ::ftello(file);
    if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0) return std::nullopt;
    const off_t end = ::ftello(file);
    if (::fseeko(file, here, SEEK_SET) != 0 || end < here) return std::nullopt;
    return static_cast<uint64_t>(end - here);
}

// lstat does not follow links, so a dangling link still counts as something.
bool something_at(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

namespace {

// Where the link at `path` leads when that is inside the link's folder or below; none for a
// dangling link; an error for a link leading elsewhere.
Result<std::optional<std::string>> link_inside_folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a.xmp" gives ".", "/a.xmp" gives "/", and "/p/a.xmp" gives "/p".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    char* target = ::realpath(path.c_str(), nullptr);
    if (!target) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
        return make_error(std::strerror(errno));
    }
    std::string resolved(target);
    std::free(target);
    // The folder is resolved as well, since the target is already free of links; a folder itself
    // reached through a link would otherwise never match.
    char* base = ::realpath(folder.c_str(), nullptr);
    if (!base) return make_error(std::strerror(errno));
    std::string inside(base);
    std::free(base);
    // Without the closing slash, /photos would also accept a target in /photos-old. The root
    // folder already ends in one.
    if (inside.back() != '/') inside.push_back('/');
    if (!resolved.starts_with(inside)) return make_error(LINK_LEADS_OUTSIDE);
    return std::optional<std::string>(std::move(resolved));
}

}  // namespace

// A missing file is not an error: the result comes back with its outcome as constructed. Errors
// are kept for files that exist but cannot be read, or links that lead outside.
Result<BoundedRead> read_regular_file(const std::string& path, uint64_t max_bytes, LinkRule links) {
    BoundedRead out;
    if (links == LinkRule::inside_folder && is_symbolic_link(path)) {
        out.linked = true;
        auto target = link_inside_folder(path);
        if (!target) return make_error(target.error());
        if (!*target) return out;  // dangling: nothing to read
        // Read what it leads to, as a path that holds no link any more.
        auto read = read_regular_file(**target, max_bytes, LinkRule::follow);
        // The inner call filled a result of its own, which does not know that a link led there.
        if (read) read->linked = true;
        return read;
    }
    FileStamp stamp;
    // Under inside_folder a path that was no link a moment ago is opened without following, so a
    // link put there since is refused.
    auto opened = open_regular_descriptor(path, &stamp, links == LinkRule::follow);
    if (!opened) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return out;
        // A link whose target is missing is nothing to read either.
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return out;
        return make_error(opened.error());
    }
    const int fd = opened.value();
    out.stamp = stamp;
    // Checked before reserving, so an oversized file costs no memory; a file of exactly max_bytes
    // is still read.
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
        // The file may have grown since its stamp was taken, so the bytes really read are counted
        // too. With a limit of 100000, two full reads of 65536 make 131072 and end as too_large,
        // with the partial content dropped.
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
