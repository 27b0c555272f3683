/*
 * Builds RGBA pictures in memory and reads or writes their single pixels. Pixels lie row by row,
 * four bytes each, and both builders size the buffer to exactly width × height × 4.
 */
#pragma once
// Tiny pictures for the develop tests.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/image.h"

namespace developtest {

using Pixel = std::array<uint8_t, 4>;

// One row of the given pixels.
inline tessaron::RgbaImage row_of(std::initializer_list<Pixel> pixels) {
    tessaron::RgbaImage image;
    image.width = static_cast<uint32_t>(pixels.size());
    image.height = 1;
    image.pixels.resize(pixels.size() * 4);
    size_t i = 0;
    for (const Pixel& p : pixels)
        for (uint8_t byte : p) image.pixels[i++] = byte;
    return image;
}

// width × height pixels of one colour.
inline tessaron::RgbaImage filled(uint32_t width, uint32_t height, Pixel p) {
    tessaron::RgbaImage image;
    image.width = width;
    image.height = height;
    // Widening to size_t first keeps the product from wrapping at 32 bits. A zero width or height
    // leaves the buffer empty.
    image.pixels.resize(size_t{width} * height * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = p[i % 4];
    return image;
}

// Needs x < width and y < height; nothing checks this, and x equal to width would land on the next
// row's first pixel.
inline Pixel pixel_at(const tessaron::RgbaImage& image, uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

inline void set_pixel(tessaron::RgbaImage& image, uint32_t x, uint32_t y, Pixel p) {
    const size_t i = (size_t{y} * image.width + x) * 4;
    for (size_t c = 0; c < 4; ++c) image.pixels[i + c] = p[c];
}

}  // namespace developtest
