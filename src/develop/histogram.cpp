/*
 * Counts a preview's red, green and blue values into coarse bins, then derives from those bins the
 * mean of a channel and the heights to plot. The later functions work from the bins alone, so the
 * picture is read once. One scale serves all three channels, which keeps their curves comparable.
 */
#include "develop/histogram.h"

#include <algorithm>
#include <cstddef>

namespace tessaron {

Histogram compute_histogram(const RgbaImage& preview) {
    Histogram h;
    const uint64_t n = uint64_t{preview.width} * preview.height;
    if (preview.pixels.size() != n * 4) return h;
    // A million pixels give a step of 4. The lower limit of 1 matters for small pictures, where a
    // step of 0 would loop for ever.
    const uint64_t step = std::max<uint64_t>(1, n / HISTOGRAM_SAMPLE_TARGET);
    const uint8_t* px = preview.pixels.data();
    auto& r = h.channels[0];
    auto& g = h.channels[1];
    auto& b = h.channels[2];
    for (uint64_t i = 0; i < n; i += step) {
        ++r[px[4 * i] >> 2];
        ++g[px[4 * i + 1] >> 2];
        ++b[px[4 * i + 2] >> 2];
    }
    return h;
}

uint32_t channel_mean_percent(const Histogram& histogram, HistogramChannel channel) {
    uint64_t weighted = 0, total = 0;
    const auto& bins = histogram.channel(channel);
    for (uint32_t i = 0; i < HISTOGRAM_BINS; ++i) {
        weighted += uint64_t{bins[i]} * (4 * i + 2);
        total += bins[i];
    }
    if (total == 0) return 0;
    // Bin centres stand in for the real values, so an all-white channel has mean 254 and reads 99,
    // not 100.
    return static_cast<uint32_t>(weighted * 100 / (total * 255));
}

uint32_t histogram_plot_scale(const Histogram& histogram) {
    uint32_t scale = 1;
    for (const auto& bins : histogram.channels)
        for (uint32_t i = 1; i + 1 < HISTOGRAM_BINS; ++i) scale = std::max(scale, bins[i]);
    return scale;
}

std::array<std::array<float, HISTOGRAM_BINS>, 3> histogram_plot_heights(const Histogram& histogram) {
    // Held as a double so that the division below is not a whole-number one.
    const double scale = histogram_plot_scale(histogram);
    std::array<std::array<float, HISTOGRAM_BINS>, 3> heights{};
    for (size_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < HISTOGRAM_BINS; ++i)
            heights[c][i] = HISTOGRAM_PLOT_TOP *
                            static_cast<float>(std::min(histogram.channels[c][i] / scale, 1.0));
    return heights;
}

}  // namespace tessaron
