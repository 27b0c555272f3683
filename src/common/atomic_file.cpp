/*
 * Writes the bytes to a temporary file beside the target and renames it over the target as the
 * last step. Once that file exists, every failure path saves the error text, unlinks the temporary
 * and returns the error, so the target is replaced only after the writes, the optional sync and
 * the close have all succeeded.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace tessaron {

namespace {

std::string errno_text() { return std::strerror(errno); }

}  // namespace

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes, bool durable) {
    // Unique per process and per call, so concurrent writers never share a temporary file.
    static std::atomic<unsigned long> counter{0};
    std::filesystem::path tmp = target;
    // With process id 41, the first call for "a.xmp" writes "a.xmp.tmp-41-0".
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return make_error(errno_text());
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The text is taken first because close and unlink may overwrite errno.
            const std::string err = errno_text();
            ::close(fd);
            ::unlink(tmp.c_str());
            return make_error(err);
        }
        // A write may accept fewer bytes than asked, so the loop goes on from where it stopped.
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (durable && ::fsync(fd) != 0) {
        const std::string err = errno_text();
        ::close(fd);
        ::unlink(tmp.c_str());
        return make_error(err);
    }
    if (::close(fd) != 0) {
        const std::string err = errno_text();
        ::unlink(tmp.c_str());
        return make_error(err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const std::string err = errno_text();
        ::unlink(tmp.c_str());
        return make_error(err);
    }
    return ok_status();
}

}  // namespace tessaron
