#pragma once
// The one pixel operation that renders the thirteen develop adjustments.
#include "common/image.h"
#include "develop/adjust_params.h"
#include "develop/parallel_rows.h"

namespace tessaron {

// A new image of the same size with `params` applied to every pixel, computed in 32-bit floats:
// exposure (in linear light: the sRGB transfer decoded, ×2^EV, encoded again) and white balance,
// the four tone ranges weighted by the pixel's brightness, contrast, clarity, texture (weighted by
// the luma of the photo's own pixel, so that brightening never darkens a channel) and dehaze around mid-grey 128, saturation, vibrance, then clamping to 0..255
// and truncation. Values are used as they are, even outside the sliders' ranges: a result that is
// not a number becomes 0 and infinities clamp to 0 or 255.
// Alpha is kept; a pixel of alpha 0 comes out all zero and a partly transparent one has its
// colours premultiplied (round(c × a / 255)), the form textures take.
// Pure; runs on any thread. With `parallelism`, rows are shared with helper jobs. An image whose
// pixel buffer does not match its size gives an empty image.
RgbaImage apply_adjustments(const RgbaImage& image, const AdjustParams& params,
                            const Parallelism& parallelism = {});

}  // namespace tessaron
