#pragma once
// How sharp a frame is, from its preview, so that the frames of a burst can be ranked without a
// model. The measure is the variance of the Laplacian of the luma, taken per tile; the frame's
// score is the mean of its sharpest tiles, so that a sharp subject in front of a soft background
// (a shallow depth of field) still counts as sharp, while camera shake or a missed focus, which
// soften every tile, lower it.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "common/image.h"

namespace tessaron {

// The frame's sharpness, 0 for a flat picture, larger for sharper ones. Comparable between
// frames of the same scene (a burst), not an absolute scale. Every pixel is looked at up to
// 2,000,000 pixels; above, every second row and column is (the Laplacian still uses the direct
// neighbours, so the finest detail still counts). A picture smaller than 3 × 3, or whose buffer
// does not match its size, scores 0.
float sharpness_score(const RgbaImage& preview);

// The sharpest frame of a burst: the index of the highest score. None while a frame has no score
// yet (the badge would move as scores arrive) or when fewer than two frames are given; equal
// scores go to the earlier frame.
std::optional<size_t> sharpest_frame(std::span<const std::optional<float>> scores);

// The frames' indexes, sharpest first; frames without a score follow in their own order.
std::vector<size_t> order_by_sharpness(std::span<const std::optional<float>> scores);

}  // namespace tessaron
