#include "decoder/photo_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/regular_file.h"

namespace tessaron::decoder {

namespace {

thread_local uint64_t t_thread_read = 0;

// Reads in pieces so a huge request never needs one huge allocation before any byte arrives.
constexpr size_t READ_CHUNK = size_t{1} << 20;

}  // namespace

uint64_t photo_bytes_read_this_thread() { return t_thread_read; }

void count_photo_bytes(uint64_t n) {
    t_thread_read += n;
}

std::string io_error_text() { return std::strerror(errno); }

Result<PhotoFile> PhotoFile::open(const std::filesystem::path& path) {
    // A FIFO or a device named like a photo would block this worker or never end.
    auto file = open_regular_file(path.string());
    if (!file) return make_error(file.error());
    return PhotoFile(file.value());
}

PhotoFile::PhotoFile(PhotoFile&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }

PhotoFile& PhotoFile::operator=(PhotoFile&& other) noexcept {
    if (this != &other) {
        if (file_) std::fclose(file_);
        file_ = other.file_;
        other.file_ = nullptr;
    }
    return *this;
}

PhotoFile::~PhotoFile() {
    if (file_) std::fclose(file_);
}

void ByteBuffer::reserve_more(size_t extra) {
    if (capacity_ - size_ >= extra) return;
    const size_t capacity = size_ + extra;
    auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
}

std::optional<uint64_t> PhotoFile::bytes_left() const { return bytes_left_in(file_); }

Status PhotoFile::read_up_to(uint64_t max_bytes, ByteBuffer& out) {
    // Size the buffer once from the file length when it is known; reading still goes on to the
    // real end, so a file that changes meanwhile is read as it is then.
    uint64_t expected = max_bytes;
    if (const auto left = bytes_left()) expected = std::min(expected, *left);
    out.reserve_more(static_cast<size_t>(std::min<uint64_t>(expected, SIZE_MAX / 2)));
    uint64_t remaining = max_bytes;
    while (remaining > 0) {
        if (out.spare() == 0) {
            // Full as expected: only grow when the file really holds more.
            const int next = std::fgetc(file_);
            if (next == EOF) break;
            std::ungetc(next, file_);
            out.reserve_more(static_cast<size_t>(std::min<uint64_t>(remaining, READ_CHUNK)));
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, out.spare()));
        errno = 0;
        const size_t got = std::fread(out.spare_begin(), 1, want, file_);
        out.commit(got);
        count_photo_bytes(got);
        remaining -= got;
        if (got < want) {
            if (std::ferror(file_)) return make_error(errno ? io_error_text() : std::string("read error"));
            break;  // end of file
        }
    }
    return ok_status();
}

Status PhotoFile::read_to_end(ByteBuffer& out) { return read_up_to(UINT64_MAX, out); }

}  // namespace tessaron::decoder
