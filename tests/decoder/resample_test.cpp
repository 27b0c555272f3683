#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <tuple>

#include "decoder/resample.h"

namespace {

using tessaron::decoder::DecodedImage;
using tessaron::decoder::fit_within;
using tessaron::decoder::ImageSize;
using tessaron::decoder::resize;
using tessaron::decoder::ResampleFilter;
using tessaron::decoder::RowResampler;

TEST(FitWithin, FollowsTheRoundingRule) {
    struct Case {
        uint32_t w, h, side, ew, eh;
    };
    const Case cases[] = {
        {2400, 1600, 2400, 2400, 1600},  // fits: unchanged
        {2401, 1600, 2400, 2400, 1599},  // 1600 × 2400/2401 = 1599.33
        {384, 256, 384, 384, 256},
        {6000, 4000, 384, 384, 256},
        {6000, 4000, 2400, 2400, 1600},
        {4000, 6000, 384, 256, 384},
        {10000, 10, 384, 384, 1},    // 0.384 rounds to 0, kept at 1
        {10000, 13, 384, 384, 1},    // 0.4992
        {10000, 14, 384, 384, 1},    // 0.5376 rounds up... to 1 anyway
        {1000, 999, 500, 500, 500},  // 499.5 rounds half away from zero
        {1, 1, 384, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_within(c.w, c.h, c.side), (ImageSize{c.ew, c.eh})) << c.w << "x" << c.h << " in " << c.side;
        EXPECT_EQ(fit_within(c.h, c.w, c.side), (ImageSize{c.eh, c.ew})) << "swapped " << c.w << "x" << c.h;
    }
}

DecodedImage random_image(uint32_t w, uint32_t h, uint8_t channels, unsigned seed) {
    std::mt19937 rng(seed);
    DecodedImage img;
    img.width = w;
    img.height = h;
    img.channels = channels;
    img.pixels.resize(size_t{w} * h * channels);
    // Hard 0/255 steps mixed with noise: the cases where overshoot and edge handling show.
    for (auto& p : img.pixels) p = (rng() % 3 == 0) ? static_cast<uint8_t>((rng() & 1) * 255) : static_cast<uint8_t>(rng());
    return img;
}

double kernel(ResampleFilter f, double x) {
    x = std::fabs(x);
    if (f == ResampleFilter::Triangle) return x < 1 ? 1 - x : 0;
    if (x >= 3) return 0;
    if (x == 0) return 1;
    const double a = std::numbers::pi * x;
    return 3 * std::sin(a) * std::sin(a / 3) / (a * a);
}

// Weights of one output sample: pixel centres at i + 0.5, the kernel widened by the shrink
// factor, the taps outside the image dropped and the rest normalised.
std::vector<double> weights(ResampleFilter f, uint32_t in, uint32_t out, uint32_t i) {
    const double ratio = double(in) / out;
    const double scale = std::max(1.0, ratio);
    const double center = (i + 0.5) * ratio;
    std::vector<double> w(in, 0.0);
    double sum = 0;
    for (uint32_t j = 0; j < in; ++j) {
        w[j] = kernel(f, (j + 0.5 - center) / scale);
        sum += w[j];
    }
    for (double& v : w) v /= sum;
    return w;
}

// The separable filter in double precision, rounded once at the end.
std::vector<double> reference(const DecodedImage& src, uint32_t w, uint32_t h, ResampleFilter f) {
    const int c = src.channels;
    std::vector<double> mid(size_t{w} * src.height * c, 0.0);
    for (uint32_t x = 0; x < w; ++x) {
        const auto wx = weights(f, src.width, w, x);
        for (uint32_t y = 0; y < src.height; ++y)
            for (uint32_t j = 0; j < src.width; ++j)
                for (int k = 0; k < c; ++k)
                    mid[(size_t{y} * w + x) * c + k] += wx[j] * src.pixels[(size_t{y} * src.width + j) * c + k];
    }
    std::vector<double> out(size_t{w} * h * c, 0.0);
    for (uint32_t y = 0; y < h; ++y) {
        const auto wy = weights(f, src.height, h, y);
        for (uint32_t j = 0; j < src.height; ++j)
            for (uint32_t x = 0; x < w; ++x)
                for (int k = 0; k < c; ++k) out[(size_t{y} * w + x) * c + k] += wy[j] * mid[(size_t{j} * w + x) * c + k];
    }
    for (double& v : out) v = std::clamp(std::round(v), 0.0, 255.0);
    return out;
}

TEST(Resize, MatchesDoublePrecisionReference) {
    struct Case {
        uint32_t sw, sh, dw, dh;
    };
    const Case sizes[] = {
        {7, 5, 3, 2},    // shrink
        {5, 4, 11, 9},   // enlarge
        {13, 1, 4, 1},   // a single row
        {1, 9, 1, 20},   // a single column, enlarged
        {16, 12, 16, 5}, // one axis only
        {9, 9, 1, 1},    // everything into one pixel
        {31, 17, 8, 13}, // shrink one way, enlarge the other
        {4, 5, 12, 15},  // exactly 3x: some Lanczos windows fall on the grid and shrink to one row
    };
    unsigned seed = 1;
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::Lanczos3})
        for (uint8_t channels : {uint8_t{1}, uint8_t{3}, uint8_t{4}})
            for (const Case& s : sizes) {
                const DecodedImage src = random_image(s.sw, s.sh, channels, seed++);
                const DecodedImage got = resize(src, s.dw, s.dh, f);
                ASSERT_EQ(got.width, s.dw);
                ASSERT_EQ(got.height, s.dh);
                ASSERT_EQ(got.channels, channels);
                const auto want = reference(src, s.dw, s.dh, f);
                ASSERT_EQ(got.pixels.size(), want.size());
                int worst = 0;
                for (size_t i = 0; i < want.size(); ++i)
                    worst = std::max(worst, std::abs(int(got.pixels[i]) - int(want[i])));
                EXPECT_LE(worst, 1) << (f == ResampleFilter::Triangle ? "triangle " : "lanczos3 ") << s.sw << "x"
                                    << s.sh << " -> " << s.dw << "x" << s.dh << " channels " << int(channels);
            }
}

TEST(Resize, TriangleHandComputedSamples) {
    // 4 → 2 pixels: each output averages a window two pixels wide on each side of its centre.
    // Output 0 (centre 1.0): weights 0.75, 0.75, 0.25 on 0, 100, 200 → 125 / 1.75 = 71.4.
    // Output 1 (centre 3.0): weights 0.25, 0.75, 0.75 on 100, 200, 255 → 366.25 / 1.75 = 209.3.
    DecodedImage src{4, 1, 1, {0, 100, 200, 255}};
    const DecodedImage got = resize(src, 2, 1, ResampleFilter::Triangle);
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{71, 209}));
}

TEST(Resize, FlatImagesStayExactlyFlat) {
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::Lanczos3}) {
        DecodedImage src{37, 23, 3, std::vector<uint8_t>(size_t{37} * 23 * 3)};
        for (size_t i = 0; i < src.pixels.size(); i += 3) src.pixels[i] = 7, src.pixels[i + 1] = 128, src.pixels[i + 2] = 254;
        const DecodedImage got = resize(src, 10, 41, f);
        for (size_t i = 0; i < got.pixels.size(); i += 3) {
            ASSERT_EQ(got.pixels[i], 7);
            ASSERT_EQ(got.pixels[i + 1], 128);
            ASSERT_EQ(got.pixels[i + 2], 254);
        }
    }
}

// Feeds every row of src to a row resampler, with or without its helper thread.
DecodedImage resample_by_rows(const DecodedImage& src, uint32_t w, uint32_t h, ResampleFilter f, bool add_alpha,
                              bool helper) {
    RowResampler r(src.width, src.height, src.channels, w, h, f, add_alpha, helper);
    for (uint32_t y = 0; y < src.height; ++y) r.push_row(src.pixels.data() + size_t{y} * src.row_bytes());
    return r.finish();
}

TEST(RowResampler, HelperThreadGivesTheSameBytes) {
    struct Case {
        uint32_t sw, sh, dw, dh;
    };
    const Case sizes[] = {
        {90, 700, 40, 123},  // many more source rows than the ring holds: slots are reused
        {60, 45, 48, 36},    // the preview's 5/4 shrink
        {7, 5, 17, 40},      // enlarge: several output rows per source row
        {13, 1, 4, 1},       // a single row
        {4, 5, 12, 15},      // Lanczos windows on the grid shrink to one row
        {40, 300, 40, 1},    // every source row into one output row
    };
    unsigned seed = 100;
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::Lanczos3})
        for (uint8_t channels : {uint8_t{1}, uint8_t{3}, uint8_t{4}})
            for (bool add_alpha : {false, true})
                for (const Case& s : sizes) {
                    const DecodedImage src = random_image(s.sw, s.sh, channels, seed++);
                    const DecodedImage alone = resample_by_rows(src, s.dw, s.dh, f, add_alpha, false);
                    const DecodedImage helped = resample_by_rows(src, s.dw, s.dh, f, add_alpha, true);
                    ASSERT_EQ(helped.width, s.dw);
                    ASSERT_EQ(helped.height, s.dh);
                    ASSERT_EQ(helped.channels, alone.channels);
                    EXPECT_TRUE(helped.pixels == alone.pixels)
                        << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh << " channels " << int(channels)
                        << (add_alpha ? " +alpha" : "");
                }
}

TEST(RowResampler, AbandonedMidwayStopsItsHelper) {
    // A decode that fails half-way drops the resampler with rows missing: the helper waiting for
    // them must end, not hang the destructor, and nothing may be touched after.
    const DecodedImage src = random_image(50, 400, 3, 7);
    for (uint32_t given : {0u, 1u, 37u, 399u}) {
        RowResampler r(src.width, src.height, 3, 20, 160, ResampleFilter::Triangle, true, true);
        for (uint32_t y = 0; y < given; ++y) r.push_row(src.pixels.data() + size_t{y} * src.row_bytes());
    }
}

}  // namespace
