#pragma once
// Finding the complete JPEG streams that camera RAW files embed (previews and thumbnails) by
// scanning their bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessaron::decoder {

// Streams shorter than this (SOI to EOI inclusive) are too small to be a useful preview.
inline constexpr uint64_t MIN_EMBEDDED_JPEG_BYTES = 8192;

struct EmbeddedJpeg {
    uint64_t start = 0;      // offset of the SOI marker
    uint64_t end = 0;        // offset one past the EOI marker
    uint32_t long_side = 0;  // larger of the frame header's width and height
    bool operator==(const EmbeddedJpeg&) const = default;
};

// Every complete stream of at least MIN_EMBEDDED_JPEG_BYTES with a frame header, in file order.
// Offsets are base_offset plus the position in `bytes`. A stream ends at the first FF D9 after
// its SOI, so a thumbnail nested in a preview's APP1 cuts that preview short.
std::vector<EmbeddedJpeg> find_embedded_jpegs(std::span<const uint8_t> bytes, uint64_t base_offset);

// find_embedded_jpegs over the first window of a file (base offset 0), plus where a scan that
// carried on into the following bytes would resume: the first SOI the window holds no EOI for,
// else the position the scan stopped at.
struct WindowScan {
    std::vector<EmbeddedJpeg> found;
    uint64_t resume = 0;
};
WindowScan scan_first_window(std::span<const uint8_t> window);

// The stream that starts inside the first window and ends beyond it, if any: `bytes` holds the
// window (its first `window` bytes) followed by the rest of the file, `resume` comes from
// scan_first_window. Streams wholly inside the window or wholly after it are never returned, so
// the three lists together name no stream twice.
std::optional<EmbeddedJpeg> find_jpeg_across_window(std::span<const uint8_t> bytes, uint64_t window, uint64_t resume);

}  // namespace tessaron::decoder
