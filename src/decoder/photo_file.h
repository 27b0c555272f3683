#pragma once
// Reading photo files, with a count of the bytes read so that benchmarks can check how much of a
// RAW file the decoder touches. Counting is one relaxed atomic add per read call.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/result.h"

namespace tessaron::decoder {

// Bytes read from photo files (not from the thumbnail cache) by the calling thread since it
// started: lets a benchmark attribute reads to one photo.
uint64_t photo_bytes_read_this_thread();
// Adds to the counter; called by every reader of photo bytes.
void count_photo_bytes(uint64_t n);

// The text of the current errno value, for input/output errors.
std::string io_error_text();

// Bytes read from a file. Unlike std::vector it never zero-fills room that a read is about to
// overwrite, and it grows by what the file is known to hold rather than step by step: fresh
// memory is costly to touch, and a RAW window is megabytes.
class ByteBuffer {
public:
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    std::span<const uint8_t> bytes() const { return {data_.get(), size_}; }

    // Room for at least `extra` more bytes after the current ones (uninitialised).
    void reserve_more(size_t extra);
    size_t spare() const { return capacity_ - size_; }
    uint8_t* spare_begin() { return data_.get() + size_; }
    // Counts `n` bytes written at spare_begin() as part of the buffer.
    void commit(size_t n) { size_ += n; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// One open file, closed on destruction.
class PhotoFile {
public:
    // Opens only a regular file (or a link to one), without blocking; anything else fails with
    // "not a regular file".
    static Result<PhotoFile> open(const std::filesystem::path& path);
    PhotoFile(PhotoFile&& other) noexcept;
    PhotoFile& operator=(PhotoFile&& other) noexcept;
    PhotoFile(const PhotoFile&) = delete;
    PhotoFile& operator=(const PhotoFile&) = delete;
    ~PhotoFile();

    // Appends at most `max_bytes` more bytes to `out` (fewer at the end of the file).
    Status read_up_to(uint64_t max_bytes, ByteBuffer& out);
    // Appends everything from the current position to the end of the file.
    Status read_to_end(ByteBuffer& out);

    // Bytes from the current position to the end, when the file can tell.
    std::optional<uint64_t> bytes_left() const;

    std::FILE* handle() const { return file_; }

private:
    explicit PhotoFile(std::FILE* f) : file_(f) {}
    std::FILE* file_ = nullptr;
};

}  // namespace tessaron::decoder
