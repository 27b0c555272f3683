#include "decoder/embedded_jpegs.h"

#include <cstring>
#include <utility>

namespace tessaron::decoder {

namespace {

constexpr size_t NONE = static_cast<size_t>(-1);

bool is_frame_header(uint8_t code) { return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC; }

unsigned be16(const uint8_t* p) { return (unsigned{p[0]} << 8) | p[1]; }

// Searches FF D9 from `from` on. Once a search has failed, no later search can succeed, which the
// caller remembers in `absent_from`: without that, a run of unterminated SOIs would make the scan
// quadratic in the buffer length.
size_t find_eoi(const uint8_t* data, size_t len, size_t from, size_t& absent_from) {
    if (from >= absent_from) return NONE;
    size_t i = from;
    while (i + 1 < len) {
        const void* hit = std::memchr(data + i, 0xFF, len - 1 - i);
        if (!hit) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
        if (data[i + 1] == 0xD9) return i;
        ++i;
    }
    absent_from = from;
    return NONE;
}

// Walks the markers of the stream s[0, j+2) up to its first frame header; false when there is
// none before the scan data or the walk would leave the stream.
bool frame_long_side(const uint8_t* s, size_t j, uint32_t& long_side) {
    size_t i = 2;
    while (i + 1 <= j) {
        const uint8_t code = s[i];
        if (code == 0xFF || code == 0x01 || (code >= 0xD0 && code <= 0xD9)) {
            ++i;  // fill byte or a marker without a segment
            continue;
        }
        if (code == 0xDA) return false;  // scan data before any frame header
        const size_t length = be16(s + i + 1);
        if (length < 2 || i + 1 + length > j + 2) return false;
        if (is_frame_header(code) && length > 6) {
            const unsigned height = be16(s + i + 4);
            const unsigned width = be16(s + i + 6);
            long_side = width > height ? width : height;
            return true;
        }
        i += 1 + length;
    }
    return false;
}

struct ScanResult {
    std::vector<EmbeddedJpeg> found;
    // Where a continuation of this scan over more bytes would have to resume: the first SOI left
    // without an EOI, else the position the scan stopped at.
    size_t resume = 0;
};

// The scan over data[from, len) with SOIs accepted only before `start_limit`. With `single`, it
// returns after the first stream it measures, recorded or not.
ScanResult scan(const uint8_t* data, size_t len, uint64_t base, size_t from, size_t start_limit, bool single) {
    ScanResult r;
    size_t absent_from = NONE;
    size_t first_open = NONE;
    size_t p = from;
    while (p + 3 < len && p < start_limit) {
        if (data[p] != 0xFF || data[p + 1] != 0xD8 || data[p + 2] != 0xFF) {
            ++p;
            continue;
        }
        const size_t eoi = find_eoi(data, len, p + 2, absent_from);
        if (eoi == NONE) {
            if (first_open == NONE) first_open = p;
            ++p;
            continue;
        }
        const size_t j = eoi - p;
        const size_t next = p + j + 2;
        if (j + 2 >= MIN_EMBEDDED_JPEG_BYTES) {
            uint32_t long_side = 0;
            if (frame_long_side(data + p, j, long_side))
                r.found.push_back(EmbeddedJpeg{base + p, base + next, long_side});
        }
        p = next;
        if (single) break;
    }
    r.resume = first_open != NONE ? first_open : p;
    return r;
}

}  // namespace

std::vector<EmbeddedJpeg> find_embedded_jpegs(std::span<const uint8_t> bytes, uint64_t base_offset) {
    return scan(bytes.data(), bytes.size(), base_offset, 0, bytes.size(), false).found;
}

WindowScan scan_first_window(std::span<const uint8_t> window) {
    ScanResult r = scan(window.data(), window.size(), 0, 0, window.size(), false);
    return WindowScan{std::move(r.found), r.resume};
}

std::optional<EmbeddedJpeg> find_jpeg_across_window(std::span<const uint8_t> bytes, uint64_t window, uint64_t resume) {
    if (window >= bytes.size() || resume >= window) return std::nullopt;
    // Only SOIs before the window's end count, and only the first stream measured: every later
    // SOI of the window lies inside that stream, which the scan trusts up to its first EOI.
    ScanResult across = scan(bytes.data(), bytes.size(), 0, static_cast<size_t>(resume), static_cast<size_t>(window), true);
    for (const EmbeddedJpeg& e : across.found)
        if (e.end > window) return e;
    return std::nullopt;
}

}  // namespace tessaron::decoder
