// Fuzzes the byte scan for embedded JPEG streams (whole buffer, and split into a first window and
// the rest as RAW decoding does) and JPEG decoding from memory at thumbnail and preview size,
// with the resampling and orientation steps that follow a decode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "decoder/embedded_jpegs.h"
#include "decoder/jpeg_codec.h"
#include "decoder/orientation.h"
#include "decoder/resample.h"

namespace {

using namespace tessaron::decoder;

void require(bool ok) {
    if (!ok) std::abort();
}

// A found stream lies inside the buffer, starts with SOI, ends with EOI and is long enough.
void check_stream(std::span<const uint8_t> all, const EmbeddedJpeg& e) {
    require(e.start < e.end && e.end <= all.size());
    require(e.end - e.start >= MIN_EMBEDDED_JPEG_BYTES);
    require(all[e.start] == 0xFF && all[e.start + 1] == 0xD8 && all[e.start + 2] == 0xFF);
    require(all[e.end - 2] == 0xFF && all[e.end - 1] == 0xD9);
}

void decode_fitted(std::span<const uint8_t> bytes, uint32_t side) {
    JpegDecodeOptions options;
    options.fit_max_side = side;
    auto pic = decode_jpeg_memory(bytes, options);
    if (!pic) {
        require(!pic.error().empty());
        return;
    }
    const DecodedImage& img = pic->image;
    require(img.pixels.size() == img.row_bytes() * img.height);
    const ImageSize target = fit_within(pic->full_width, pic->full_height, side);
    require(img.width >= target.width && img.height >= target.height);
    DecodedImage fitted = resize(img, target.width, target.height, ResampleFilter::Triangle);
    DecodedImage upright = apply_orientation(std::move(fitted), pic->orientation);
    require(std::max(upright.width, upright.height) <= std::max<uint32_t>(side, 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> all(data, size);

    const auto found = find_embedded_jpegs(all, 0);
    uint64_t previous_end = 0;
    for (const EmbeddedJpeg& e : found) {
        check_stream(all, e);
        require(e.start >= previous_end);  // in file order, never overlapping
        previous_end = e.end;
    }

    // The same bytes as a first window and a rest, split where the input's first byte says.
    if (size > 16) {
        const size_t window = 1 + (size_t{data[0]} * size) / 256;
        const auto first = scan_first_window(all.first(window));
        for (const EmbeddedJpeg& e : first.found) require(e.end <= window);
        if (const auto across = find_jpeg_across_window(all, window, first.resume)) {
            check_stream(all, *across);
            require(across->start < window && across->end > window);
        }
        for (const EmbeddedJpeg& e : find_embedded_jpegs(all.subspan(window), window)) {
            check_stream(all, e);
            require(e.start >= window);
        }
    }

    decode_fitted(all, 384);
    decode_fitted(all, 2400);
    for (size_t i = 0; i < found.size() && i < 4; ++i)
        decode_fitted(all.subspan(found[i].start, found[i].end - found[i].start), 384);
    return 0;
}
