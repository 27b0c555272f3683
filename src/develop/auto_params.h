#pragma once
// The automatic correction behind the loupe's "Auto" toggle: values worked out from the picture's
// brightness percentiles and average colour.
#include <cstdint>

#include "common/image.h"
#include "develop/adjust_params.h"

namespace tessaron {

// At most about this many pixels are looked at (every k-th pixel, k = max(1, n / 200,000)).
inline constexpr uint64_t AUTO_SAMPLE_TARGET = 200'000;

// Exposure that brings the middle of the tonal range to mid-grey, highlights pulled and shadows
// lifted when they crowd the ends, whites and blacks stretched to the picture's own extremes,
// contrast from its tonal spread, white balance from its mean colour (grey-world), and a fixed
// touch of vibrance and saturation. An image whose pixel buffer does not match its size is read
// as having no pixels.
AdjustParams auto_params(const RgbaImage& image);

}  // namespace tessaron
