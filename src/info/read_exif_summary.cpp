// Reading a summary from a file with as few bytes as the structure needs: the EXIF data of almost
// every photo lies in its first few kilobytes, so the first read is small and grows (up to the
// one-mebibyte limit) only when the parser reports that it looked further. The parser's reach
// guarantees that the result equals the one from reading the whole first mebibyte.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/regular_file.h"
#include "info/exif_summary.h"
#include "exif/growing_parse.h"
#include "info/exif_window.h"

namespace tessaron {

namespace info {

namespace {

constexpr size_t FIRST_READ = 65536;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::optional<ExifWindow> read_exif_window(const std::string& path) {
    // Only a regular file, opened without blocking: a FIFO named like a photo would hold this
    // thread for ever.
    auto opened = open_regular_file(path);
    if (!opened) return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> file(opened.value());
    ExifWindow w;
    bool at_end = false;
    const auto read_until = [&](uint64_t end) -> std::optional<std::span<const uint8_t>> {
        while (!at_end && w.bytes.size() < end) {
            const size_t old = w.bytes.size();
            w.bytes.resize(end);
            const size_t n = std::fread(w.bytes.data() + old, 1, end - old, file.get());
            w.bytes.resize(old + n);
            if (n == 0) {
                if (std::ferror(file.get())) return std::nullopt;
                at_end = true;
            }
        }
        return std::span<const uint8_t>(w.bytes);
    };
    auto parse = exif::parse_exif_growing(read_until, FIRST_READ, EXIF_READ_LIMIT);
    if (parse.read_failed) return std::nullopt;
    w.data = std::move(parse.data);
    return w;
}

}  // namespace info

ExifSummary read_exif_summary(const std::string& path) {
    const auto window = info::read_exif_window(path);
    if (!window || !window->data) return {};
    return summary_from_exif(*window->data);
}

ExifSummary read_exif_summary_with_file_time(const std::string& path) {
    ExifSummary summary = read_exif_summary(path);
    if (!summary.capture_ms) {
        if (const auto stamp = file_stamp(path)) summary.file_ms = stamp->mtime_ns / 1000000;
    }
    return summary;
}

}  // namespace tessaron
