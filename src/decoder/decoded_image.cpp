/*
 * Converts pictures between grey, RGB and RGBA by walking the pixels as one run of width × height,
 * which relies on rows having no padding.
 */
#include "decoder/decoded_image.h"

#include <utility>

namespace tessaron::decoder {

RgbaImage to_rgba(const DecodedImage& image) {
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    // Widened before multiplying: 65536 × 65536 would wrap to 0 in 32 bits.
    const size_t n = static_cast<size_t>(image.width) * image.height;
    out.pixels.resize(n * 4);
    const uint8_t* s = image.pixels.data();
    uint8_t* d = out.pixels.data();
    switch (image.channels) {
        case 1:
            for (size_t i = 0; i < n; ++i, d += 4) d[0] = d[1] = d[2] = s[i], d[3] = 255;
            break;
        case 3:
            for (size_t i = 0; i < n; ++i, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
            break;
        default:
            // Taken as RGBA already, so the source must hold at least n * 4 bytes.
            out.pixels.assign(image.pixels.begin(), image.pixels.begin() + static_cast<std::ptrdiff_t>(n * 4));
            break;
    }
    return out;
}

RgbaImage into_rgba(DecodedImage&& image) {
    if (image.channels != 4) return to_rgba(image);
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    // Only the buffer changes hands; the source keeps its width and height but must not be read as
    // a picture afterwards.
    out.pixels = std::move(image.pixels);
    return out;
}

DecodedImage to_rgb(const DecodedImage& image) {
    if (image.channels == 3) return image;
    DecodedImage out;
    out.width = image.width;
    out.height = image.height;
    out.channels = 3;
    const size_t n = static_cast<size_t>(image.width) * image.height;
    out.pixels.resize(n * 3);
    const uint8_t* s = image.pixels.data();
    uint8_t* d = out.pixels.data();
    if (image.channels == 1) {
        for (size_t i = 0; i < n; ++i, d += 3) d[0] = d[1] = d[2] = s[i];
    } else {
        // Alpha is skipped, not blended: (200, 10, 10, 0) becomes (200, 10, 10).
        for (size_t i = 0; i < n; ++i, s += 4, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
    return out;
}

}  // namespace tessaron::decoder
