// Reading a summary from a file with as few bytes as the structure needs: the EXIF data of almost
// every photo lies in its first few kilobytes, so the first read is small and grows (up to the
// one-mebibyte limit) only when the parser reports that it looked further. The parser's reach
// guarantees that the result equals the one from reading the whole first mebibyte.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include "common/regular_file.h"
#include "info/exif_summary.h"
#include "info/exif_window.h"

namespace tessaron {

namespace info {

namespace {

constexpr size_t FIRST_READ = 65536;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Appends up to `want` more bytes; false on a read error. `at_end` tells that the file ended.
bool read_more(std::FILE* f, std::vector<uint8_t>& buf, size_t want, bool& at_end) {
    const size_t old = buf.size();
    buf.resize(old + want);
    size_t got = 0;
    while (got < want) {
        const size_t n = std::fread(buf.data() + old + got, 1, want - got, f);
        if (n == 0) break;
        got += n;
    }
    buf.resize(old + got);
    if (got < want) {
        if (std::ferror(f)) return false;
        at_end = true;
    }
    return true;
}

}  // namespace

std::optional<ExifWindow> read_exif_window(const std::string& path) {
    // Only a regular file, opened without blocking: a FIFO named like a photo would hold this
    // thread for ever.
    auto fd = open_regular_file(path);
    if (!fd) return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd.value(), "rb"));
    if (!file) {
        ::close(fd.value());
        return std::nullopt;
    }
    ExifWindow w;
    bool at_end = false;
    if (!read_more(file.get(), w.bytes, FIRST_READ, at_end)) return std::nullopt;
    for (;;) {
        exif::ParseReach reach;
        w.data = exif::parse_exif(w.bytes, reach);
        if (at_end || w.bytes.size() >= EXIF_READ_LIMIT || reach.wanted_end <= w.bytes.size()) return w;
        // Grow at least twofold so that a structure pointing a little further each time costs
        // only a few rounds.
        const uint64_t target = std::min<uint64_t>(
            EXIF_READ_LIMIT, std::max<uint64_t>(reach.wanted_end, 2 * w.bytes.size()));
        if (!read_more(file.get(), w.bytes, size_t(target - w.bytes.size()), at_end)) return std::nullopt;
    }
}

}  // namespace info

ExifSummary read_exif_summary(const std::string& path) {
    const auto window = info::read_exif_window(path);
    if (!window || !window->data) return {};
    return summary_from_exif(*window->data);
}

}  // namespace tessaron
