#pragma once
// The photo as sent to the model: shrunk (never enlarged) so its long side is at most max_side,
// by nearest neighbour, as a quality-85 baseline JPEG in Base64.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/image.h"
#include "decoder/resample.h"

namespace tessaron::ai {

inline constexpr int AI_JPEG_QUALITY = 85;

// The size sent for a W × H image: kept when the single-precision scale min(max_side / long side,
// 1) is at least 0.99 (a 775-pixel side at 768 is not worth a resampling), else each side times
// the scale, truncated (at least 1).
decoder::ImageSize ai_image_size(uint32_t width, uint32_t height, uint32_t max_side);

// Base64 with the standard alphabet and "=" padding.
std::string base64_encode(std::string_view bytes);

// The Base64 JPEG of the image; empty when the image is empty or malformed or encoding fails.
std::string encode_for_ai(const RgbaImage& image, uint32_t max_side);

}  // namespace tessaron::ai
