/*
 * Turns an RGBA image into the Base64 JPEG text that goes to the model. encode_for_ai first checks
 * the buffer, takes the target size from ai_image_size, copies the nearest source pixels into a
 * three-channel image, and passes the JPEG bytes to base64_encode. Calls share no state, and a
 * failure comes back as an empty string.
 */
#include "ai/encode_for_ai.h"

#include <algorithm>
#include <vector>

#include "decoder/decoded_image.h"
#include "decoder/jpeg_codec.h"

namespace tessaron::ai {

decoder::ImageSize ai_image_size(uint32_t width, uint32_t height, uint32_t max_side) {
    const float scale = std::min(static_cast<float>(max_side) / static_cast<float>(std::max(width, height)), 1.0f);
    if (scale >= 0.99f) return {width, height};
    // Truncation can reach 0 on a thin image, which the floor of 1 prevents: 4000 × 2 at max_side
    // 768 has scale 0.192, so 2 becomes 0.384, then 0, then 1.
    const auto side = [scale](uint32_t v) { return std::max<uint32_t>(1, static_cast<uint32_t>(scale * static_cast<float>(v))); };
    return {side(width), side(height)};
}

std::string base64_encode(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Goes through unsigned char because plain char may be signed: a byte of 0x80 or more would
    // sign-extend and spill into the other bytes of the group.
    const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (const size_t rest = bytes.size() - i; rest > 0) {
        // Missing bytes count as zero bits: the single byte "M" (77) gives indices 19 and 16, so
        // "TQ==".
        const uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string encode_for_ai(const RgbaImage& image, uint32_t max_side) {
    const uint32_t w = image.width;
    const uint32_t h = image.height;
    // Every read below relies on this size check; the cast widens the product before it can wrap
    // at 32 bits.
    if (w == 0 || h == 0 || image.pixels.size() != static_cast<size_t>(w) * h * 4) return {};
    const decoder::ImageSize size = ai_image_size(w, h, max_side);
    decoder::DecodedImage rgb;
    rgb.width = size.width;
    rgb.height = size.height;
    rgb.channels = 3;
    rgb.pixels.resize(static_cast<size_t>(size.width) * size.height * 3);
    // Source column of every target column, computed once: floor(x × W ÷ W') in integers.
    std::vector<uint32_t> column(size.width);
    // Entries are byte offsets into an RGBA row, hence the × 4: with w = 1000 and 768 columns, x =
    // 767 maps to pixel 998, offset 3992.
    for (uint32_t x = 0; x < size.width; ++x)
        column[x] = std::min<uint32_t>(w - 1, static_cast<uint32_t>(uint64_t{x} * w / size.width)) * 4;
    uint8_t* out = rgb.pixels.data();
    for (uint32_t y = 0; y < size.height; ++y) {
        const uint32_t sy = std::min<uint32_t>(h - 1, static_cast<uint32_t>(uint64_t{y} * h / size.height));
        const uint8_t* row = image.pixels.data() + static_cast<size_t>(sy) * w * 4;
        for (uint32_t x = 0; x < size.width; ++x) {
            const uint8_t* p = row + column[x];
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out += 3;
        }
    }
    const auto jpeg = decoder::encode_jpeg(rgb, AI_JPEG_QUALITY);
    if (!jpeg) return {};
    return base64_encode(*jpeg);
}

}  // namespace tessaron::ai
