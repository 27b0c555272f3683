/*
 * Checks the histogram, blur map and clip maps of a picture against results that can be worked out
 * by hand. Most tests build a synthetic image with filled or row_of, paint it with set_pixel, run
 * a compute function and compare grid sizes, cell values and the plot or overlay figures derived
 * from them. Some histogram tests fill the bins directly, so the derived figures are checked
 * without an image. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "develop/blur_map.h"
#include "develop/clip_maps.h"
#include "develop/histogram.h"
#include "images.h"

namespace {

using namespace tessaron;
using developtest::filled;
using developtest::Pixel;
using developtest::row_of;
using developtest::set_pixel;

// The uint64_t start value sets the type of the running sum; a plain 0 would add up in int.
uint64_t total(const std::array<uint32_t, HISTOGRAM_BINS>& bins) {
    return std::accumulate(bins.begin(), bins.end(), uint64_t{0});
}

// The blur figures fit one cell per 48 pixels rounded down, held to 8..48 rows and 8..64 columns:
// 2400 pixels give 50 columns, but 48 rows. Pictures too narrow or empty get a single cell. The
// clip figures fit one cell per 16 pixels rounded up, at least 4: 300 / 16 = 18.75 gives 19.
struct SizeCase {
    uint32_t width, height;
    uint64_t histogram_samples;
    uint32_t blur_rows, blur_columns;
    uint32_t clip_columns, clip_rows;
};

TEST(PreviewAnalyses, GridSizesFollowThePictureSize) {
    const std::vector<SizeCase> cases = {
        {2400, 1600, 256'000, 33, 50, 150, 100},  // histogram step 15
        {1600, 2400, 256'000, 48, 33, 100, 150},
        {300, 200, 60'000, 8, 8, 19, 13},      // blur 4 × 6 raised to the minimum
        {6000, 100, 300'000, 8, 64, 375, 7},   // step 2; blur columns capped
        {3, 100, 300, 1, 1, 4, 7},             // too narrow for gradients
        {0, 0, 0, 1, 1, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const RgbaImage image = filled(c.width, c.height, {90, 90, 90, 255});
        const Histogram h = compute_histogram(image);
        EXPECT_EQ(total(h.channel(HistogramChannel::Red)), c.histogram_samples);
        EXPECT_EQ(total(h.channel(HistogramChannel::Blue)), c.histogram_samples);
        const BlurMap blur = compute_blur_map(image);
        EXPECT_EQ(blur.rows, c.blur_rows);
        EXPECT_EQ(blur.columns, c.blur_columns);
        EXPECT_EQ(blur.values.size(), size_t{c.blur_rows} * c.blur_columns);
        const ClipMaps clip = compute_clip_maps(image);
        EXPECT_EQ(clip.columns, c.clip_columns);
        EXPECT_EQ(clip.rows, c.clip_rows);
        EXPECT_EQ(clip.highlights.size(), size_t{c.clip_columns} * c.clip_rows);
        EXPECT_EQ(clip.shadows.size(), clip.highlights.size());
    }
}

TEST(PreviewAnalyses, PixelsThatDoNotMatchTheSizeGiveEmptyResults) {
    RgbaImage broken = filled(64, 64, {255, 255, 255, 255});
    // Width and height still call for 64 × 64 × 4 = 16,384 bytes, so an analysis that trusted them
    // would read far past the 100 bytes left.
    broken.pixels.resize(100);
    EXPECT_EQ(compute_histogram(broken), Histogram{});
    EXPECT_TRUE(compute_blur_map(broken).values.empty());
    EXPECT_TRUE(compute_clip_maps(broken).highlights.empty());
}

TEST(Histogram, CountsEachChannelInBinsOfFourValues) {
    // A value falls in bin value / 4, rounded down: red 3 and 0 share bin 0, green 4 and 7 bin 1,
    // blue 255 and 252 bin 63. The third pixel has alpha 0 and still counts, which makes the total
    // 3 pixels × 3 channels = 9.
    const Histogram h = compute_histogram(row_of({{3, 4, 255, 255}, {0, 7, 252, 255}, {128, 130, 131, 0}}));
    const auto& r = h.channel(HistogramChannel::Red);
    const auto& g = h.channel(HistogramChannel::Green);
    const auto& b = h.channel(HistogramChannel::Blue);
    EXPECT_EQ(r[0], 2u);
    EXPECT_EQ(r[32], 1u);
    EXPECT_EQ(g[1], 2u);
    EXPECT_EQ(g[32], 1u);
    EXPECT_EQ(b[63], 2u);
    EXPECT_EQ(b[32], 1u);
    EXPECT_EQ(total(r) + total(g) + total(b), 9u);
}

TEST(Histogram, MeansOfALargeWhitePictureDoNotOverflow) {
    // 490,000 white samples: Σ count × 254 × 100 is about 1.2e10, beyond 32 bits.
    const Histogram h = compute_histogram(filled(700, 700, {255, 255, 255, 255}));
    EXPECT_EQ(h.channel(HistogramChannel::Red)[63], 490'000u);
    for (auto c : {HistogramChannel::Red, HistogramChannel::Green, HistogramChannel::Blue})
        EXPECT_EQ(channel_mean_percent(h, c), 99u);  // ⌊254 × 100 / 255⌋
}

// A bin's centre is 4 × bin + 2, and the percentage is rounded down: bin 28 gives 114 × 100 / 255
// = 44.7, so 44. A channel without samples gives 0 instead of dividing by zero.
TEST(Histogram, ChannelMeansComeFromTheBinCentres) {
    Histogram h;
    h.channels[0][0] = 10;   // centre 2
    h.channels[0][63] = 10;  // centre 254: mean 128, 50 %
    h.channels[1][28] = 3;   // centre 114: 44.7 %
    EXPECT_EQ(channel_mean_percent(h, HistogramChannel::Red), 50u);
    EXPECT_EQ(channel_mean_percent(h, HistogramChannel::Green), 44u);
    EXPECT_EQ(channel_mean_percent(h, HistogramChannel::Blue), 0u);  // no samples
}

TEST(Histogram, PlotScaleLeavesOutTheEndBins) {
    Histogram ends;
    ends.channels[0][0] = 5000;
    ends.channels[2][63] = 7000;
    // With nothing in bins 1 to 62 the scale falls back to 1, not 0, so the heights can still be
    // divided by it.
    EXPECT_EQ(histogram_plot_scale(ends), 1u);
    const auto end_heights = histogram_plot_heights(ends);
    EXPECT_FLOAT_EQ(end_heights[0][0], HISTOGRAM_PLOT_TOP);  // cut off at the top
    EXPECT_FLOAT_EQ(end_heights[2][63], HISTOGRAM_PLOT_TOP);
    EXPECT_FLOAT_EQ(end_heights[1][30], 0);

    // Keeps the 5000 and 7000 in the end bins, so a scale of 300 shows that they are ignored. One
    // scale serves all three channels: green's 300 wins, and blue's 150 is drawn at half height.
    Histogram h = ends;
    h.channels[1][5] = 300;
    h.channels[2][62] = 150;
    h.channels[0][1] = 299;
    EXPECT_EQ(histogram_plot_scale(h), 300u);
    const auto heights = histogram_plot_heights(h);
    EXPECT_FLOAT_EQ(heights[1][5], HISTOGRAM_PLOT_TOP);
    EXPECT_FLOAT_EQ(heights[2][62], HISTOGRAM_PLOT_TOP / 2);
    EXPECT_FLOAT_EQ(heights[0][0], HISTOGRAM_PLOT_TOP);
    EXPECT_EQ(histogram_plot_scale(Histogram{}), 1u);
}

// Column stripes: left half alternating 50 / 150 (gradient 100 per sample), right half 50 / 100
// (gradient 50); the last left column meets the first right one with a step of 100 as well.
TEST(BlurMap, ValuesAreTheCellMeansRelativeToTheSharpestToThePower06) {
    RgbaImage image = filled(64, 64, {0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint8_t v = x < 32 ? (x % 2 ? 150 : 50) : (x % 2 ? 100 : 50);
            set_pixel(image, x, y, {v, v, v, 255});
        }
    const BlurMap map = compute_blur_map(image);
    // Stops the test here if the grid differs, because the loop below reads map.at for a fixed 8 ×
    // 8.
    ASSERT_EQ(map.rows, 8u);
    ASSERT_EQ(map.columns, 8u);
    // Cells are 64 / 8 = 8 pixels wide, so columns 0 to 3 cover the left half. The right half has
    // half the gradient: 0.5 to the power 0.6 is about 0.66.
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t c = 0; c < 8; ++c) EXPECT_FLOAT_EQ(map.at(r, c), c < 4 ? 1.0f : std::pow(0.5f, 0.6f)) << r << "," << c;
}

TEST(BlurMap, AFlatPictureIsSoftEverywhere) {
    const BlurMap map = compute_blur_map(filled(300, 200, {120, 130, 140, 255}));
    // The sharpest cell mean is itself 0 here; dividing by it would give NaN, which fails this
    // comparison.
    EXPECT_TRUE(std::all_of(map.values.begin(), map.values.end(), [](float v) { return v == 0; }));
    EXPECT_EQ(blur_overlay_alpha(0), 180);
}

TEST(BlurMap, SamplesEverySecondPixelAboveTwoMillionPixels) {
    // A one-pixel checkerboard: neighbours one pixel away differ, two pixels away they do not.
    auto checkerboard = [](uint32_t side) {
        RgbaImage image = filled(side, side, {0, 0, 0, 255});
        // White goes where x and y are both even or both odd. Reading only even coordinates
        // therefore meets nothing but white, and the gradient vanishes.
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = (y % 2); x < side; x += 2) set_pixel(image, x, y, {255, 255, 255, 255});
        return image;
    };
    const BlurMap fine = compute_blur_map(checkerboard(1414));    // 1,999,396 pixels: step 1
    const BlurMap coarse = compute_blur_map(checkerboard(1415));  // 2,002,225 pixels: step 2
    EXPECT_TRUE(std::all_of(fine.values.begin(), fine.values.end(), [](float v) { return v == 1; }));
    EXPECT_TRUE(std::all_of(coarse.values.begin(), coarse.values.end(), [](float v) { return v == 0; }));
}

TEST(BlurMap, OverlayAlphaShadesOnlySoftCells) {
    EXPECT_EQ(blur_overlay_alpha(0.1f), 115);  // ⌊0.18 / 0.28 × 180⌋
    EXPECT_EQ(blur_overlay_alpha(0.28f), 0);
    EXPECT_EQ(blur_overlay_alpha(1), 0);
    // NaN needs its own answer, since converting it to an integer is undefined.
    EXPECT_EQ(blur_overlay_alpha(std::nanf("")), 0);
}

TEST(ClipMaps, ClassifiesSamples) {
    struct Case {
        Pixel pixel;
        uint8_t highlight, shadow;
    };
    // A sample is a highlight once one channel reaches 248, and a shadow only if all three are at
    // most 8. The values sit on either side of both limits, and {0, 0, 248} shows that one bright
    // channel is enough to rule out a shadow.
    const std::vector<Case> cases = {
        {{250, 10, 10, 255}, 255, 0}, {{8, 8, 8, 255}, 0, 255},   {{9, 8, 8, 255}, 0, 0},
        {{247, 247, 247, 255}, 0, 0}, {{0, 0, 248, 255}, 255, 0}, {{0, 0, 0, 255}, 0, 255},
    };
    for (const auto& c : cases) {
        // The single pixel lands in cell 0 as its only sample, so the clipped share is either 0 or
        // the full 255.
        const ClipMaps maps = compute_clip_maps(row_of({c.pixel}));
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.pixel[0]));
        EXPECT_EQ(maps.highlights[0], c.highlight);
        EXPECT_EQ(maps.shadows[0], c.shadow);
    }
}

TEST(ClipMaps, CellsHoldTheClippedShareAndTheOverlayAlphaFollows) {
    // 20 × 4: four columns of five samples, one row of cells per row of pixels.
    RgbaImage image = filled(20, 4, {128, 128, 128, 255});
    set_pixel(image, 0, 0, {255, 255, 255, 255});  // cell 0: 1 of 5 → 51
    for (uint32_t x = 5; x < 10; ++x) set_pixel(image, x, 0, {255, 255, 255, 255});  // cell 1: 5 of 5
    set_pixel(image, 10, 0, {0, 0, 0, 255});  // cell 2: 2 of 5 shadows → 102
    set_pixel(image, 11, 0, {0, 0, 0, 255});
    const ClipMaps maps = compute_clip_maps(image);
    ASSERT_EQ(maps.columns, 4u);
    ASSERT_EQ(maps.rows, 4u);
    EXPECT_EQ(maps.highlights[0], 51);
    EXPECT_EQ(maps.highlights[1], 255);
    EXPECT_EQ(maps.shadows[2], 102);
    EXPECT_EQ(maps.highlights[3], 0);
    // Cells are stored row by row, so with four columns index 4 is the first cell of the second
    // row, where nothing was painted.
    EXPECT_EQ(maps.highlights[4], 0);
    // The expected alphas fit 15 + 225 × value / 255, capped at 220: 51 gives 15 + 45 = 60 and 102
    // gives 15 + 90 = 105. A cell below 51, a fifth of its samples, is not shaded at all.
    EXPECT_EQ(clip_overlay_alpha(maps.highlights[0]), 60);
    EXPECT_EQ(clip_overlay_alpha(maps.highlights[1]), 220);  // clamped from 240
    EXPECT_EQ(clip_overlay_alpha(maps.shadows[2]), 105);
    EXPECT_EQ(clip_overlay_alpha(50), 0);
}

TEST(ClipMaps, SamplesEverySecondPixelAboveThreeMillionPixels) {
    // White on even rows and columns, black elsewhere: every second pixel sees only white.
    auto grid = [](uint32_t w, uint32_t h) {
        RgbaImage image = filled(w, h, {0, 0, 0, 255});
        for (uint32_t y = 0; y < h; y += 2)
            for (uint32_t x = 0; x < w; x += 2) set_pixel(image, x, y, {255, 255, 255, 255});
        return image;
    };
    const ClipMaps fine = compute_clip_maps(grid(1600, 1600));    // 2,560,000 pixels: step 1
    const ClipMaps coarse = compute_clip_maps(grid(2000, 1600));  // 3,200,000 pixels: step 2
    // Shares are rounded down: 64 of a cell's 16 × 16 samples are white, 64 / 256 × 255 = 63.75,
    // and the 192 black ones give 191.25.
    EXPECT_EQ(fine.highlights[0], 63);   // a quarter of 255
    EXPECT_EQ(fine.shadows[0], 191);
    EXPECT_EQ(coarse.highlights[0], 255);
    EXPECT_EQ(coarse.shadows[0], 0);
}

}  // namespace
