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

}  // namespace

AdjustParams auto_params(const RgbaImage& image) {
    const uint64_t n = uint64_t{image.width} * image.height;
    const uint8_t* px = image.pixels.data();
    const bool readable = image.pixels.size() == n * 4;

    std::array<uint64_t, 256> bins{};
    uint64_t samples = 0, sum_r = 0, sum_g = 0, sum_b = 0;
    if (readable && n > 0) {
        const uint64_t step = std::max<uint64_t>(1, n / AUTO_SAMPLE_TARGET);
        for (uint64_t i = 0; i < n; i += step) {
            const uint32_t r = px[4 * i], g = px[4 * i + 1], b = px[4 * i + 2];
            ++bins[(30 * r + 59 * g + 11 * b) / 100];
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
    const float mean_r = std::max(static_cast<float>(static_cast<double>(sum_r) / count), 1.0f);
    const float mean_g = std::max(static_cast<float>(static_cast<double>(sum_g) / count), 1.0f);
    const float mean_b = std::max(static_cast<float>(static_cast<double>(sum_b) / count), 1.0f);
    const float grey = (mean_r + mean_g + mean_b) / 3.0f;
    // A picture whose mean colour is near neutral has no cast to correct; one whose mean leans
    // (a sky, a field) only has one when the lean is marked.
    const float lean = std::max({std::fabs(grey / mean_r - 1.0f), std::fabs(grey / mean_g - 1.0f),
                                 std::fabs(grey / mean_b - 1.0f)});
    if (lean > AUTO_CAST_THRESHOLD) {
            a.tint = std::clamp((std::clamp(grey / mean_g, 0.5f, 2.0f) - 1.0f) / 0.001f, -AUTO_CAP, AUTO_CAP);
        a.temperature = std::clamp(0.5f * ((std::clamp(grey / mean_r, 0.5f, 2.0f) - 1.0f) / 0.003f +
                                           (1.0f - std::clamp(grey / mean_b, 0.5f, 2.0f)) / 0.003f),
                                   -AUTO_CAP, AUTO_CAP);
    }

    a.vibrance = 15;
    a.saturation = 10;
    return a;
}

}  // namespace tessaron
