#pragma once
// EXIF orientation: which of the eight rotations and mirrors turns the stored pixels upright.
#include <cstdint>
#include <optional>

#include "decoder/decoded_image.h"

namespace tessaron::exif {
class ExifData;
}

namespace tessaron::decoder {

// The EXIF Orientation values, named by what makes the stored pixels upright.
enum class Orientation : uint8_t {
    Normal = 1,
    MirrorHorizontal = 2,
    Rotate180 = 3,
    MirrorVertical = 4,
    Transpose = 5,   // mirror horizontally, then rotate 90° counter-clockwise
    Rotate90 = 6,    // rotate 90° clockwise
    Transverse = 7,  // mirror horizontally, then rotate 90° clockwise
    Rotate270 = 8,   // rotate 90° counter-clockwise
};

// Orientation (tag 0x0112) of IFD0 as BYTE, SHORT or LONG, first value; none unless it is 1 to 8.
std::optional<Orientation> exif_orientation(const exif::ExifData& exif);

// The pixels made upright; width and height swap for Transpose to Rotate270.
DecodedImage apply_orientation(DecodedImage image, std::optional<Orientation> orientation);

}  // namespace tessaron::decoder
