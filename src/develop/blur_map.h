#pragma once
// Where a preview is soft: the local gradient strength per cell of a coarse grid, relative to the
// sharpest cell. The loupe shades the soft cells when "Flou" is on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/image.h"

namespace tessaron {

struct BlurMap {
    uint32_t rows = 0;
    uint32_t columns = 0;
    // rows × columns values 0..1, row-major; 1 is the sharpest cell, small values are soft.
    std::vector<float> values;

    float at(uint32_t row, uint32_t column) const { return values[size_t{row} * columns + column]; }
    bool operator==(const BlurMap&) const = default;
};

// Grid: rows = clamp(H / 48, 8, 48), columns = clamp(W / 48, 8, 64); a picture under 4 pixels
// on a side gives one cell of 1.0. Samples every pixel, or every second pixel in both directions
// above 2,000,000 pixels; a sample's gradient is the luma difference to the next sample below plus
// the one to its right. Each cell's mean gradient is divided by the largest (at least 1), then
// raised to the power 0.6. An image whose pixel buffer does not match its size gives an empty map.
BlurMap compute_blur_map(const RgbaImage& preview);

// The loupe's shading of one cell: red at alpha ⌊(0.28 − v) / 0.28 × 180⌋ for v < 0.28, else none
// (0).
uint8_t blur_overlay_alpha(float value);

}  // namespace tessaron
