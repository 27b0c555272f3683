#pragma once
// The thirteen develop adjustments and the crop rectangle of one photo.
#include <algorithm>
#include <array>
#include <cmath>

namespace tessaron {

// Exposure (`brightness`) in EV, nominally -1..+1; the others nominally -100..+100.
// All zero means no adjustment.
struct AdjustParams {
    float brightness = 0;
    float highlights = 0;
    float shadows = 0;
    float whites = 0;
    float blacks = 0;
    float contrast = 0;
    float temperature = 0;
    float tint = 0;
    float vibrance = 0;
    float saturation = 0;
    float texture = 0;
    float clarity = 0;
    float dehaze = 0;

    std::array<float, 13> values() const {
        return {brightness, highlights, shadows, whites, blacks, contrast, temperature,
                tint,       vibrance,   saturation, texture, clarity, dehaze};
    }
    bool is_zero() const {
        for (float v : values())
            if (v != 0.0f) return false;
        return true;
    }
    bool operator==(const AdjustParams&) const = default;
};

// The sliders' ranges, which are also the ranges the renderer is made for.
inline constexpr float EXPOSURE_LIMIT = 1.0f;  // EV either way
inline constexpr float ADJUST_LIMIT = 100.0f;  // every other adjustment, either way

// The values within their sliders' ranges; a value that is not a finite number becomes 0. Values
// from outside (a sidecar another program wrote, a model's answer) go through this before they
// are shown or rendered: an exposure of +99 renders black, a contrast of -1e30 overflows.
inline AdjustParams clamped_to_ranges(AdjustParams p) {
    auto limit = [](float& v, float bound) { v = std::isfinite(v) ? std::clamp(v, -bound, bound) : 0.0f; };
    limit(p.brightness, EXPOSURE_LIMIT);
    for (float AdjustParams::*f : {&AdjustParams::highlights, &AdjustParams::shadows, &AdjustParams::whites,
                                   &AdjustParams::blacks, &AdjustParams::contrast, &AdjustParams::temperature,
                                   &AdjustParams::tint, &AdjustParams::vibrance, &AdjustParams::saturation,
                                   &AdjustParams::texture, &AdjustParams::clarity, &AdjustParams::dehaze})
        limit(p.*f, ADJUST_LIMIT);
    return p;
}

// Fractions 0..1 of the upright image, left < right and top < bottom; (0, 0, 1, 1) is the frame.
struct CropRect {
    float left = 0;
    float top = 0;
    float right = 1;
    float bottom = 1;

    // Within 0.001 of the full frame counts as no crop.
    bool is_full_frame() const {
        return left <= 0.001f && top <= 0.001f && right >= 0.999f && bottom >= 0.999f;
    }
    bool operator==(const CropRect&) const = default;
};

}  // namespace tessaron
