#include "decoder/orientation.h"

#include <cstring>
#include <utility>

#include "exif/exif_reader.h"

namespace tessaron::decoder {

std::optional<Orientation> exif_orientation(const exif::ExifData& exif) {
    const exif::Value* v = exif.find(exif::Ifd::Ifd0, 0x0112);
    if (!v) return std::nullopt;
    const auto n = v->first_unsigned();
    if (!n || *n < 1 || *n > 8) return std::nullopt;
    return static_cast<Orientation>(*n);
}

namespace {

// Copies every destination pixel from the source pixel the orientation maps onto it. dst(x, y)
// reads src(sx, sy) with sx = ax + bx*x + cx*y and sy = ay + by*x + cy*y.
template <int C>
void remap(const DecodedImage& src, DecodedImage& dst, int64_t ax, int64_t bx, int64_t cx, int64_t ay, int64_t by,
           int64_t cy) {
    const size_t src_row = src.row_bytes();
    for (uint32_t y = 0; y < dst.height; ++y) {
        uint8_t* d = dst.pixels.data() + y * dst.row_bytes();
        int64_t sx = ax + cx * y;
        int64_t sy = ay + cy * y;
        for (uint32_t x = 0; x < dst.width; ++x, d += C, sx += bx, sy += by) {
            const uint8_t* s = src.pixels.data() + static_cast<size_t>(sy) * src_row + static_cast<size_t>(sx) * C;
            std::memcpy(d, s, C);
        }
    }
}

}  // namespace

DecodedImage apply_orientation(DecodedImage image, std::optional<Orientation> orientation) {
    if (!orientation || *orientation == Orientation::Normal) return image;
    const int64_t w = image.width;
    const int64_t h = image.height;
    const bool swaps = static_cast<int>(*orientation) >= 5;
    DecodedImage out;
    out.width = swaps ? image.height : image.width;
    out.height = swaps ? image.width : image.height;
    out.channels = image.channels;
    out.pixels.resize(out.row_bytes() * out.height);
    // (ax, bx, cx, ay, by, cy) for each orientation; see remap().
    int64_t m[6] = {0, 1, 0, 0, 0, 1};
    switch (*orientation) {
        case Orientation::Normal: break;
        case Orientation::MirrorHorizontal: m[0] = w - 1, m[1] = -1; break;
        case Orientation::Rotate180: m[0] = w - 1, m[1] = -1, m[3] = h - 1, m[5] = -1; break;
        case Orientation::MirrorVertical: m[3] = h - 1, m[5] = -1; break;
        case Orientation::Transpose:  // dst(x, y) = src(y, x)
            m[0] = 0, m[1] = 0, m[2] = 1, m[3] = 0, m[4] = 1, m[5] = 0;
            break;
        case Orientation::Rotate90:  // dst(x, y) = src(y, h-1-x)
            m[0] = 0, m[1] = 0, m[2] = 1, m[3] = h - 1, m[4] = -1, m[5] = 0;
            break;
        case Orientation::Transverse:  // dst(x, y) = src(w-1-y, h-1-x)
            m[0] = w - 1, m[1] = 0, m[2] = -1, m[3] = h - 1, m[4] = -1, m[5] = 0;
            break;
        case Orientation::Rotate270:  // dst(x, y) = src(w-1-y, x)
            m[0] = w - 1, m[1] = 0, m[2] = -1, m[3] = 0, m[4] = 1, m[5] = 0;
            break;
    }
    switch (image.channels) {
        case 1: remap<1>(image, out, m[0], m[1], m[2], m[3], m[4], m[5]); break;
        case 3: remap<3>(image, out, m[0], m[1], m[2], m[3], m[4], m[5]); break;
        default: remap<4>(image, out, m[0], m[1], m[2], m[3], m[4], m[5]); break;
    }
    return out;
}

}  // namespace tessaron::decoder
