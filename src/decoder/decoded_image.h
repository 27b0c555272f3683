#pragma once
// The decoder's own in-memory picture: 8-bit grey, RGB or RGBA, rows top to bottom, no padding.
// Callers outside the decoder get RGBA (RgbaImage) or 8-bit RGB (for the JPEG encoder).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/image.h"

namespace tessaron::decoder {

struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t channels = 3;  // 1 grey, 3 RGB, 4 RGBA
    std::vector<uint8_t> pixels;

    size_t row_bytes() const { return static_cast<size_t>(width) * channels; }
};

// Copies into 8-bit RGBA (alpha 255 where the source has none).
RgbaImage to_rgba(const DecodedImage& image);

// The same, taking over the pixels without a copy when they already are RGBA.
RgbaImage into_rgba(DecodedImage&& image);

// Copies into 8-bit RGB (alpha dropped, grey spread to the three channels).
DecodedImage to_rgb(const DecodedImage& image);

}  // namespace tessaron::decoder
