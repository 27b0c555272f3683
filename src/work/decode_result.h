#pragma once
// The message a thumbnail worker or a preview job sends back to the frame loop, and the
// conversion that happens on the sending thread so that the frame loop only uploads textures.
#include <functional>
#include <string>

#include "common/image.h"
#include "common/result.h"

namespace tessaron {

struct DecodeResult {
    // The photo path exactly as it stands in the photo list: the key of every image cache.
    std::string path;
    // Texture-ready pixels: RGBA with PREMULTIPLIED alpha. Or the error text.
    Result<RgbaImage> image;
};

// Decodes a photo into an upright image with unmultiplied alpha (the decoder's own form).
using DecodeFunction = std::function<Result<RgbaImage>(const std::string& path)>;

// Turns unmultiplied RGBA into premultiplied RGBA in place: each colour channel becomes
// round(channel × alpha / 255); alpha is kept.
void premultiply_alpha(RgbaImage& image);

// Runs `decode` on `path` and converts a success for display. A decode error keeps its text; an
// exception thrown by the decoding code (an internal failure or anything else) becomes the text
// "panic during decode", so the calling thread lives on.
DecodeResult decode_for_display(const std::string& path, const DecodeFunction& decode);

}  // namespace tessaron
