#pragma once
// The RGB histogram of a preview, as the inspector plots it, and the channel means shown under it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/image.h"

namespace tessaron {

inline constexpr uint32_t HISTOGRAM_BINS = 64;
// At most about this many pixels are counted (every k-th pixel, k = max(1, n / 250,000)).
inline constexpr uint64_t HISTOGRAM_SAMPLE_TARGET = 250'000;
// The tallest bin of the plot reaches this share of the plot's height.
inline constexpr float HISTOGRAM_PLOT_TOP = 0.88f;

enum class HistogramChannel { Red = 0, Green = 1, Blue = 2 };

// Channels R, G, B; bin i counts the sampled 8-bit values v with v / 4 == i (values 4i..4i+3,
// centre 4i + 2).
struct Histogram {
    std::array<std::array<uint32_t, HISTOGRAM_BINS>, 3> channels{};

    const std::array<uint32_t, HISTOGRAM_BINS>& channel(HistogramChannel c) const {
        return channels[static_cast<size_t>(c)];
    }
    bool operator==(const Histogram&) const = default;
};

// Counts every k-th pixel in row-major order. An image whose pixel buffer does not match its size
// gives an empty histogram.
Histogram compute_histogram(const RgbaImage& preview);

// The channel's mean as a whole percentage of 255, from the bin centres, rounded down; 0 for a
// channel without samples. Summed in 64 bits: a 32-bit sum of count × centre × 100 overflows from
// about 170,000 white samples.
uint32_t channel_mean_percent(const Histogram& histogram, HistogramChannel channel);

// The count that fills the plot: the largest count of bins 1 to 62 over the three channels, at
// least 1. The end bins (pure black and pure white, often huge) take no part, so they do not flatten
// the rest; they are cut off at the top instead.
uint32_t histogram_plot_scale(const Histogram& histogram);

// The height of each bin's point in the plot, as a fraction of the plot's height:
// HISTOGRAM_PLOT_TOP × min(count / scale, 1) with the scale above.
std::array<std::array<float, HISTOGRAM_BINS>, 3> histogram_plot_heights(const Histogram& histogram);

}  // namespace tessaron
