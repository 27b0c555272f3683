#include "work/decode_result.h"

#include <cstddef>
#include <cstdint>

#include "work/job_failure.h"

namespace tessaron {

void premultiply_alpha(RgbaImage& image) {
    auto& px = image.pixels;
    for (size_t i = 0; i + 4 <= px.size(); i += 4) {
        const uint32_t a = px[i + 3];
        if (a == 255) continue;  // opaque photos, nearly all of them, stay as they are
        for (size_t c = 0; c < 3; ++c) {
            // Rounded division: (x + 127) / 255 equals round(x / 255) because x / 255 is
            // never exactly halfway between two integers.
            px[i + c] = static_cast<uint8_t>((px[i + c] * a + 127) / 255);
        }
    }
}

DecodeResult decode_for_display(const std::string& path, const DecodeFunction& decode) {
    try {
        Result<RgbaImage> decoded = decode(path);
        if (!decoded.ok()) return {path, make_error(decoded.error())};
        premultiply_alpha(decoded.value());
        return {path, std::move(decoded)};
    } catch (...) {
        report_escaped_exception("decoding", path);
        return {path, make_error("panic during decode")};
    }
}

}  // namespace tessaron
