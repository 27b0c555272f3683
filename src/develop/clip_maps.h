#pragma once
// Where a preview's highlights and shadows are clipped, per cell of a grid about 16 pixels wide.
// The loupe lays them over the picture when "Hautes" or "Basses" is on.
#include <cstdint>
#include <vector>

#include "common/image.h"

namespace tessaron {

// A sample is a clipped highlight when any channel is above this, a clipped shadow when all three
// are at most CLIP_SHADOW_MAX.
inline constexpr uint8_t CLIP_HIGHLIGHT_ABOVE = 247;
inline constexpr uint8_t CLIP_SHADOW_MAX = 8;

struct ClipMaps {
    uint32_t columns = 0;
    uint32_t rows = 0;
    // columns × rows entries each, row-major: the share of the cell's samples that are clipped,
    // scaled 0..255 (rounded down); 0 for a cell without samples.
    std::vector<uint8_t> highlights;
    std::vector<uint8_t> shadows;

    bool operator==(const ClipMaps&) const = default;
};

// Grid: columns = max(4, ⌈W / 16⌉), rows = max(4, ⌈H / 16⌉). Samples every pixel, or every
// second pixel in both directions above 3,000,000 pixels. An image whose pixel buffer does not
// match its size gives empty maps.
ClipMaps compute_clip_maps(const RgbaImage& preview);

// The loupe's shading of one cell from its highlight (white) or shadow (black) value: none (0)
// below 51 (a fifth of the samples), else clamp(⌊(v − 51) / 204 × 180 + 60⌋, 60, 220).
uint8_t clip_overlay_alpha(uint8_t value);

}  // namespace tessaron
