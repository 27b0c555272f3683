#pragma once
#include <cstdint>
#include <vector>

namespace tessaron {

// 8-bit RGBA pixels, rows top to bottom, 4 bytes a pixel. Whether alpha is premultiplied is said
// by whoever hands the image over: decoders give unmultiplied alpha, textures want premultiplied.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

}  // namespace tessaron
