#pragma once
// The automatic correction behind the inspector's "Auto" button: values worked out from the picture's
// brightness percentiles and average colour.
#include <cstdint>

#include "common/image.h"
#include "develop/adjust_params.h"

namespace tessaron {

// At most about this many pixels are looked at (every k-th pixel, k = max(1, n / 200,000)).
inline constexpr uint64_t AUTO_SAMPLE_TARGET = 200'000;

// A proposal, moderate by design: no slider beyond this except exposure, which is measured.
inline constexpr float AUTO_CAP = 60.0f;
// The mean colour must lean this far (a channel's mean off the grey mean by this fraction) before
// the white balance moves at all: a neutral picture keeps the white balance it has.
inline constexpr float AUTO_CAST_THRESHOLD = 0.08f;
// The white-patch estimate: the brightest 10 % of the samples, without blown pixels (a channel at
// this level or above).
inline constexpr double AUTO_WHITE_PATCH_SHARE = 0.10;
inline constexpr uint32_t AUTO_BLOWN_LEVEL = 250;
// ... and without strongly coloured ones: (max − min) / max above this is a colour, not a white
// under a cast. The patch must hold at least 0.5 % of the samples.
inline constexpr float AUTO_WHITE_PATCH_CHROMA = 0.45f;

// Exposure (in linear light) that brings the middle of the tonal range to mid-grey, highlights
// pulled and shadows lifted when they crowd the ends, whites and blacks stretched toward the
// picture's own extremes, contrast from its tonal spread, white balance when the mean colour
// (grey world) and the brightest unblown pixels (white patch) both show the same cast, by the
// more modest of the two, and a fixed touch of vibrance and saturation. Every slider
// but exposure stays within ±AUTO_CAP. An image whose pixel buffer does not match its size is read
// as having no pixels.
AdjustParams auto_params(const RgbaImage& image);

}  // namespace tessaron
