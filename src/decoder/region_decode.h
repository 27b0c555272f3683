#pragma once
// Full-resolution regions of a photo for the loupe's real-pixel view: the upright size of the
// largest picture a photo holds (the JPEG file itself, or a RAW file's largest embedded JPEG) and
// any rectangle of it, upright, decoded without building the rest of the picture. Reentrant; every
// failure is an error text.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/image.h"
#include "common/result.h"
#include "decoder/jpeg_codec.h"
#include "decoder/orientation.h"

namespace tessaron::decoder {

// The picture a region is cut from: its upright full size.
struct FullSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const FullSize&) const = default;
};

// The upright full size of the photo's largest picture (headers only for a JPEG file).
Result<FullSize> probe_full_size(const std::filesystem::path& path);

// The rectangle `upright` (in the upright full-size picture, which it must lie inside) as RGBA,
// upright.
Result<RgbaImage> decode_photo_region(const std::filesystem::path& path, PixelRect upright);

// Where the upright rectangle `upright` lies in the stored picture of `stored_w` × `stored_h`
// pixels that `orientation` turns upright (the same mapping apply_orientation uses).
PixelRect stored_rect(std::optional<Orientation> orientation, uint32_t stored_w, uint32_t stored_h, PixelRect upright);

}  // namespace tessaron::decoder
