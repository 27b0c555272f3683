#pragma once
// Small generated photos for the decoder tests: JPEG streams of chosen size, colour and byte
// length, JPEG files with an EXIF orientation, and RAW-like TIFF files with an IFD1 thumbnail
// pointer and JPEG streams at chosen offsets.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "decoder/decoded_image.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

inline constexpr Rgb RED{220, 30, 30};
inline constexpr Rgb GREEN{30, 200, 40};
inline constexpr Rgb BLUE{30, 40, 210};
inline constexpr Rgb YELLOW{230, 220, 40};
inline constexpr Rgb GREY{128, 128, 128};

// An RGB image whose pixel (x, y) is paint(x, y).
tessaron::decoder::DecodedImage painted(uint32_t w, uint32_t h, const std::function<Rgb(uint32_t, uint32_t)>& paint);
tessaron::decoder::DecodedImage flat(uint32_t w, uint32_t h, Rgb color);

// JPEG (quality 90) of the image.
Bytes jpeg(const tessaron::decoder::DecodedImage& image);
Bytes flat_jpeg(uint32_t w, uint32_t h, Rgb color);

// A CMYK JPEG as Adobe software writes it: an Adobe marker and inverted ink values (255 = none).
Bytes adobe_cmyk_jpeg(uint32_t w, uint32_t h, uint8_t c, uint8_t m, uint8_t y, uint8_t k);

// The stream padded with comment segments after SOI to exactly `length` bytes.
Bytes padded_to(Bytes jpeg, size_t length);

// The stream with an APP1 Exif segment (IFD0 Orientation) inserted after SOI.
Bytes with_orientation(Bytes jpeg, uint16_t orientation);

// A little-endian TIFF container laid out like a camera RAW file.
struct RawFile {
    std::optional<uint16_t> orientation;  // IFD0 Orientation
    struct Thumb {
        uint32_t offset = 0;
        uint32_t length = 0;
        bool length_as_short = false;
    };
    std::optional<Thumb> ifd1_thumb;  // IFD1 JPEGInterchangeFormat / JPEGInterchangeFormatLength
    std::optional<uint32_t> ifd1_at;  // where IFD1 lies (default: right after IFD0)
    struct Blob {
        uint64_t offset = 0;
        Bytes bytes;
    };
    std::vector<Blob> blobs;  // placed at their offsets; everything else is zero
    uint64_t size = 0;        // at least large enough for the blobs
};
Bytes build_raw(const RawFile& raw);

// The average colour of the pixels in the rectangle [x0, x1) × [y0, y1) of an RGBA image.
struct Average {
    double r = 0, g = 0, b = 0;
};
Average average(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
bool near(const Average& a, Rgb c, double tolerance = 12);

}  // namespace fixtures
