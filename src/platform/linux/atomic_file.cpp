// Atomic replacement of files on Linux: a temporary file, fsync, rename.
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace tessaron {

namespace {

std::string errno_text() { return std::strerror(errno); }

// A chain longer than this is a loop; the kernel gives up at 40 too.
constexpr int MAX_LINK_HOPS = 40;

}  // namespace

// Follows the chain one link at a time and returns the first path that is not a link, be it a
// file, a folder or nothing at all. A dangling link therefore gives the missing name it points to,
// which write_file_atomic then creates.
std::filesystem::path resolve_final_link(const std::filesystem::path& target) {
    std::filesystem::path p = target;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char buf[4096];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
        // readlink adds no terminating null, so the string is built from n. A result that fills
        // all 4096 bytes may be cut short; the link's own path is returned then.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return p;
        const std::filesystem::path next(std::string(buf, static_cast<size_t>(n)));
        // A link /a/b/l holding ../c/f becomes /a/b/../c/f. The dots stay for the kernel to
        // resolve, which is right even when b is itself a link.
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

namespace {

ContentStamp content_of_stat(const struct stat& st) {
    ContentStamp s;
    s.size = static_cast<uint64_t>(st.st_size);
    // Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
    s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.device = static_cast<uint64_t>(st.st_dev);
    return s;
}

}  // namespace

std::optional<ContentStamp> content_stamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return content_of_stat(st);
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes, bool durable, TargetLink links,
                         ContentStamp* written) {
    // Unique per process and per call, so concurrent writers never share a temporary file.
    static std::atomic<unsigned long> counter{0};
    if (links == TargetLink::refuse) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return make_error(LINKED_TARGET);
    }
    const std::filesystem::path final_path = links == TargetLink::follow ? resolve_final_link(target) : target;
    // The same folder as the final file, since rename cannot cross file systems. A bare file name
    // has an empty parent, which gives a relative name in the current folder.
    std::filesystem::path tmp = final_path.parent_path();
    tmp /= std::string(TEMPORARY_FILE_PREFIX) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));

    struct stat old {};
    const bool replacing = ::lstat(final_path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return make_error(errno_text());
    // For failures while fd is still open; the later ones clean up by themselves, as fd must not
    // be closed twice. The message is built before the call, so close and unlink cannot change the
    // errno it describes.
    auto fail = [&](const std::string& err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return make_error(err);
    };
    if (replacing) {
        // The group first: changing it may clear the set-group-id bit, which the mode then restores.
        if (old.st_gid != ::getegid()) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        // The mask drops the file type: 0100664 becomes 0664. fchmod ignores the umask, which open
        // has already applied to 0666.
        if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno_text());
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno_text());
        }
        // A write may take only part of the data: 4096 of 10000 bytes leaves 5904 for the next
        // pass.
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (durable && ::fsync(fd) != 0) return fail(errno_text());
    if (written) {
        // The stamp of these bytes, taken before the rename: after it another writer may already
        // have replaced the file, and that change must not pass for ours.
        struct stat now {};
        if (::fstat(fd, &now) != 0) return fail(errno_text());
        *written = content_of_stat(now);
    }
    if (::close(fd) != 0) {
        const std::string err = errno_text();
        ::unlink(tmp.c_str());
        return make_error(err);
    }
    if (::rename(tmp.c_str(), final_path.c_str()) != 0) {
        const std::string err = errno_text();
        ::unlink(tmp.c_str());
        return make_error(err);
    }
    return ok_status();
}

size_t remove_stale_temporaries(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    size_t removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const auto owner = temporary_file_owner(e->d_name);
        if (!owner) continue;
        if (platform::process_alive(*owner)) continue;
        struct stat st {};
        // Looked up from the open folder without following links; a folder or link bearing such a
        // name is kept.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace tessaron
