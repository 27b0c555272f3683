#include "develop/auto_params.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tessaron {

namespace {

double srgb_to_linear(double v8) {
    const double v = v8 / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct Percentiles {
    float p0_5 = 0, p15 = 50, p85 = 200, p99_5 = 255;
};

// Walks the luma histogram upwards; a percentile is the first bin where the running count
// reaches its share of the samples (rounded down). The walk ends at the 99.5th.
Percentiles percentiles_of(const std::array<uint64_t, 256>& bins, uint64_t samples) {
    const uint64_t low = samples * 5 / 1000, p15 = samples * 15 / 100, p85 = samples * 85 / 100,
                   high = samples * 995 / 1000;
    Percentiles p;
    bool low_seen = false, p15_seen = false, p85_seen = false;
    uint64_t running = 0;
    for (int bin = 0; bin < 256; ++bin) {
        running += bins[bin];
        if (!low_seen && running >= low) p.p0_5 = static_cast<float>(bin), low_seen = true;
        if (!p15_seen && running >= p15) p.p15 = static_cast<float>(bin), p15_seen = true;
        if (!p85_seen && running >= p85) p.p85 = static_cast<float>(bin), p85_seen = true;
        if (running >= high) {
            p.p99_5 = static_cast<float>(bin);
            break;
        }
    }
    return p;
}

// The gain per channel that would make a mean colour neutral (grey / channel); means below 1
// count as 1.
struct Rgb {
    float r = 1, g = 1, b = 1;
};
Rgb neutral_gains(double r, double g, double b) {
    const float mr = std::max(static_cast<float>(r), 1.0f), mg = std::max(static_cast<float>(g), 1.0f),
                mb = std::max(static_cast<float>(b), 1.0f);
    const float grey = (mr + mg + mb) / 3.0f;
    return {grey / mr, grey / mg, grey / mb};
}

// How far a set of gains is from none: the largest departure from 1.
float lean_of(const Rgb& gains) {
    return std::max({std::fabs(gains.r - 1.0f), std::fabs(gains.g - 1.0f), std::fabs(gains.b - 1.0f)});
}

// Two estimates of one channel's gain: the more modest one when they agree in direction, none
// when they disagree.
float agreeing_gain(float a, float b) {
    if ((a - 1.0f) * (b - 1.0f) <= 0.0f) return 1.0f;
    return std::fabs(a - 1.0f) < std::fabs(b - 1.0f) ? a : b;
}

// The lowest luma at or above which the top `share` of the samples lie.
uint32_t luma_at_share(const std::array<uint64_t, 256>& bins, uint64_t samples, double share) {
    const uint64_t wanted = std::max<uint64_t>(1, static_cast<uint64_t>(static_cast<double>(samples) * share));
    uint64_t running = 0;
    for (int bin = 255; bin >= 0; --bin) {
        running += bins[bin];
        if (running >= wanted) return static_cast<uint32_t>(bin);
    }
    return 0;
}

}  // namespace

AdjustParams auto_params(const RgbaImage& image) {
    const uint64_t n = uint64_t{image.width} * image.height;
    const uint8_t* px = image.pixels.data();
    const bool readable = image.pixels.size() == n * 4;

    std::array<uint64_t, 256> bins{};
    uint64_t samples = 0, sum_r = 0, sum_g = 0, sum_b = 0;
    const uint64_t step = std::max<uint64_t>(1, n / AUTO_SAMPLE_TARGET);
    auto luma = [](uint32_t r, uint32_t g, uint32_t b) { return (30 * r + 59 * g + 11 * b) / 100; };
    if (readable && n > 0) {
        for (uint64_t i = 0; i < n; i += step) {
            const uint32_t r = px[4 * i], g = px[4 * i + 1], b = px[4 * i + 2];
            ++bins[luma(r, g, b)];
            sum_r += r, sum_g += g, sum_b += b;
            ++samples;
        }
    }

    const Percentiles p = percentiles_of(bins, samples);
    const float white = std::max(p.p99_5, std::min(p.p0_5 + 10.0f, 255.0f));
    const float mid = (p.p0_5 + white) / 2.0f;

    AdjustParams a;
    // Exposure acts on linear light: the stops that bring the middle's light to mid-grey's. This
    // is a measurement, so it may use the whole range.
    a.brightness = mid > 0 ? std::clamp(static_cast<float>(std::log2(srgb_to_linear(128.0) / srgb_to_linear(mid))),
                                        -EXPOSURE_LIMIT, EXPOSURE_LIMIT)
                           : 0.0f;
    a.highlights = p.p85 >= 211 ? -std::min(25.0f * (p.p85 - 210.0f) / 45.0f, 40.0f) : 0.0f;
    a.shadows = p.p15 <= 59 ? std::min(30.0f * (60.0f - p.p15) / 60.0f, AUTO_CAP) : 0.0f;
    a.whites = std::clamp(2.5f * (255.0f - white), 0.0f, AUTO_CAP);
    a.blacks = std::max(-2.5f * p.p0_5, -AUTO_CAP);
    a.contrast = std::clamp(25.0f * (p.p0_5 - white + 200.0f) / 200.0f, 0.0f, 50.0f);

    // Grey world: the mean colour should be neutral. Means below 1 count as 1 so that a channel
    // with nothing in it does not divide by zero.
    const double count = static_cast<double>(std::max<uint64_t>(samples, 1));
    const Rgb grey_world = neutral_gains(static_cast<double>(sum_r) / count, static_cast<double>(sum_g) / count,
                                         static_cast<double>(sum_b) / count);
    // White patch: the brightest few per cent, blown pixels left out (they are white whatever the
    // light was), should be neutral too.
    const uint32_t bright = luma_at_share(bins, samples, AUTO_WHITE_PATCH_SHARE);
    uint64_t patch = 0, patch_r = 0, patch_g = 0, patch_b = 0;
    if (readable && n > 0) {
        for (uint64_t i = 0; i < n; i += step) {
            const uint32_t r = px[4 * i], g = px[4 * i + 1], b = px[4 * i + 2];
            const uint32_t hi = std::max({r, g, b}), lo = std::min({r, g, b});
            if (luma(r, g, b) < bright || hi >= AUTO_BLOWN_LEVEL) continue;
            // Strongly coloured pixels (a leaf, a sky) are not a white seen through a cast.
            if (static_cast<float>(hi - lo) > AUTO_WHITE_PATCH_CHROMA * static_cast<float>(hi)) continue;
            patch_r += r, patch_g += g, patch_b += b;
            ++patch;
        }
    }
    // A cast tints everything, the brightest parts with the rest; a scene that is mostly one
    // colour (a meadow, a sky, a wall) leaves its highlights neutral. So the white balance moves
    // only when both estimates lean the same way beyond the threshold, and then by the smaller of
    // the two, channel by channel.
    if (patch >= std::max<uint64_t>(1, samples / 200)) {
        const double pc = static_cast<double>(patch);
        const Rgb white_patch = neutral_gains(static_cast<double>(patch_r) / pc, static_cast<double>(patch_g) / pc,
                                              static_cast<double>(patch_b) / pc);
        if (lean_of(grey_world) > AUTO_CAST_THRESHOLD && lean_of(white_patch) > AUTO_CAST_THRESHOLD) {
            const Rgb gain = {agreeing_gain(grey_world.r, white_patch.r), agreeing_gain(grey_world.g, white_patch.g),
                              agreeing_gain(grey_world.b, white_patch.b)};
            a.tint = std::clamp((std::clamp(gain.g, 0.5f, 2.0f) - 1.0f) / 0.001f, -AUTO_CAP, AUTO_CAP);
            a.temperature = std::clamp(0.5f * ((std::clamp(gain.r, 0.5f, 2.0f) - 1.0f) / 0.003f +
                                               (1.0f - std::clamp(gain.b, 0.5f, 2.0f)) / 0.003f),
                                       -AUTO_CAP, AUTO_CAP);
        }
    }

    a.vibrance = 15;
    a.saturation = 10;
    return a;
}

}  // namespace tessaron
