// File copy, move, last-write time and folder creation on Linux.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace tessaron::platform {

namespace {

Error system_error_text(int error_number) { return make_error(std::system_category().message(error_number)); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error that close may be the first to see (delayed write errors).
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Renames `from` to `to` unless `to` exists: 0, or the errno (EEXIST when the name is taken).
int rename_no_replace_errno(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
    // A file system without the no-replace rename: a hard link fails just as safely on a taken name.
    if (::link(from, to) == 0) return ::unlink(from) == 0 ? 0 : errno;
    e = errno;
    if (e != EPERM && e != ENOTSUP) return e;
    // Neither (FAT memory cards): test, then rename. Only a file created in between is at risk.
    struct stat st;
    if (::lstat(to, &st) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

// Copies the bytes of `in` to `out`, counting them in `copied`: 0, or the errno.
int copy_content(int in, int out, uint64_t& copied) {
    bool kernel_copy = true;
    char buffer[1 << 16];
    for (;;) {
        if (kernel_copy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
            if (n > 0) {
                copied += static_cast<uint64_t>(n);
                continue;
            }
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
                return errno;
            kernel_copy = false;  // not offered between these file systems: plain reads and writes
        }
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
        copied += static_cast<uint64_t>(n);
    }
}

// A name in `folder` that no other copy, in this process or another, uses at the same time.
fs::path temporary_name_in(const fs::path& folder) {
    static std::atomic<unsigned long> counter{0};
    return folder / (".tessaron-part-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) +
                     ".tmp");
}

}  // namespace

Status copy_file(const fs::path& from, const fs::path& to, Existing existing, bool durable) {
    // O_NONBLOCK: opening a FIFO by mistake must not hang the transfer thread.
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0) return system_error_text(errno);
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return system_error_text(errno);
    if (S_ISDIR(st.st_mode)) return system_error_text(EISDIR);
    if (!S_ISREG(st.st_mode)) return system_error_text(EINVAL);
    ::fcntl(in.get(), F_SETFL, 0);

    // Fail early rather than after copying a whole photo; the final step checks again atomically.
    struct stat taken;
    if (existing == Existing::fail && ::lstat(to.c_str(), &taken) == 0) return system_error_text(EEXIST);

    // The copy is written under a temporary name beside the destination and only then given its
    // name, so a half-copied file (full disk, card pulled out, crash) never passes for the photo.
    const fs::path temporary = temporary_name_in(to.parent_path().empty() ? fs::path(".") : to.parent_path());
    FileDescriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) return system_error_text(errno);

    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    uint64_t copied = 0;
    int error = copy_content(in.get(), out.get(), copied);
    // A source that shrank or grew while it was read (a card pulled out, a file still being
    // written) gives a copy that is not the photo: refuse it rather than give it the name.
    struct stat after;
    if (error == 0 && (::fstat(in.get(), &after) != 0 || after.st_size != st.st_size ||
                       copied != static_cast<uint64_t>(st.st_size)))
        error = EIO;
    if (error == 0 && ::fchmod(out.get(), st.st_mode & 0777) != 0) error = errno;
    if (error == 0 && ::futimens(out.get(), times) != 0) error = errno;
    // On disk before it gets its name when asked: a move deletes the source right after this copy.
    if (error == 0 && durable && ::fsync(out.get()) != 0) error = errno;
    if (const int close_error = out.close(); error == 0) error = close_error;
    if (error == 0) {
        if (existing == Existing::fail)
            error = rename_no_replace_errno(temporary.c_str(), to.c_str());
        else if (::rename(temporary.c_str(), to.c_str()) != 0)
            error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return system_error_text(error);
    }
    return ok_status();
}

Status move_file(const fs::path& from, const fs::path& to, Existing existing) {
    int error = 0;
    if (existing == Existing::fail)
        error = rename_no_replace_errno(from.c_str(), to.c_str());
    else if (::rename(from.c_str(), to.c_str()) != 0)
        error = errno;
    if (error == 0) return ok_status();
    if (error != EXDEV) return system_error_text(error);

    // Another volume: copy, then delete the source only once the copy closed cleanly, holds the
    // source's size and is on disk (copy_file syncs it before naming it).
    struct stat source;
    if (::lstat(from.c_str(), &source) != 0) return system_error_text(errno);
    if (Status copied = copy_file(from, to, existing); !copied) return copied;
    struct stat copy;
    if (::stat(to.c_str(), &copy) != 0) return system_error_text(errno);
    if (copy.st_size != source.st_size) return system_error_text(EIO);
    if (::unlink(from.c_str()) != 0) return system_error_text(errno);
    return ok_status();
}

Status rename_no_replace(const fs::path& from, const fs::path& to) {
    const int error = rename_no_replace_errno(from.c_str(), to.c_str());
    return error == 0 ? ok_status() : Status(system_error_text(error));
}

Status write_new_file(const fs::path& to, std::string_view bytes) {
    const fs::path temporary = temporary_name_in(to.parent_path().empty() ? fs::path(".") : to.parent_path());
    // O_EXCL: never through a link or onto a file someone else created under that name.
    FileDescriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0) return system_error_text(errno);
    int error = 0;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
    if (const int close_error = out.close(); error == 0) error = close_error;
    if (error == 0) error = rename_no_replace_errno(temporary.c_str(), to.c_str());
    if (error != 0) {
        ::unlink(temporary.c_str());
        return system_error_text(error);
    }
    return ok_status();
}

Status remove_file(const fs::path& p) {
    if (::unlink(p.c_str()) != 0) return system_error_text(errno);
    return ok_status();
}

Status remove_file_if_present(const fs::path& p) {
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) return system_error_text(errno);
    return ok_status();
}

Status link_or_copy_new(const fs::path& from, const fs::path& to) {
    // link() and O_EXCL both fail on a taken name: nothing is ever replaced.
    if (::link(from.c_str(), to.c_str()) == 0) return ok_status();
    if (errno == EEXIST) return system_error_text(EEXIST);
    // No hard links here (another file system, or one without them): copy.
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) return system_error_text(errno);
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) return system_error_text(errno);
    uint64_t copied = 0;
    int error = copy_content(in.get(), out.get(), copied);
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
    if (const int close_error = out.close(); error == 0) error = close_error;
    if (error != 0) {
        ::unlink(to.c_str());
        return system_error_text(error);
    }
    return ok_status();
}

bool is_name_taken(const Status& failure) {
    return !failure.ok() && failure.error() == std::system_category().message(EEXIST);
}

std::optional<FileIdentity> file_identity(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Status create_folders(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) return make_error(ec.message());
    if (!fs::is_directory(p, ec)) return system_error_text(ENOTDIR);
    return ok_status();
}

}  // namespace tessaron::platform
