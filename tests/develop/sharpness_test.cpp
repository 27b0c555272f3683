#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "develop/sharpness.h"
#include "images.h"

namespace {

using namespace tessaron;
using developtest::filled;

// A scene with detail at every scale: grey blocks of 8 pixels, edges between them, and a fine
// pixel-level texture, all from a fixed seed so every frame of a "burst" shows the same scene.
RgbaImage scene(uint32_t w, uint32_t h) {
    RgbaImage image = filled(w, h, {0, 0, 0, 255});
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    std::vector<uint8_t> blocks((w / 8 + 1) * (h / 8 + 1));
    for (auto& b : blocks) b = static_cast<uint8_t>(40 + next() % 160);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const int v = blocks[(y / 8) * (w / 8 + 1) + x / 8] + static_cast<int>(next() % 48) - 24;
            const auto g = static_cast<uint8_t>(std::clamp(v, 0, 255));
            uint8_t* p = &image.pixels[(size_t{y} * w + x) * 4];
            p[0] = g;
            p[1] = static_cast<uint8_t>(g / 2 + 60);
            p[2] = static_cast<uint8_t>(255 - g);
        }
    return image;
}

// A box blur of the given radius, horizontal then vertical, over the rectangle [x0, x1) × [y0, y1)
// (the whole picture by default); radius 0 leaves the picture as it is.
RgbaImage blurred(const RgbaImage& in, uint32_t radius, uint32_t x0 = 0, uint32_t y0 = 0, uint32_t x1 = UINT32_MAX,
                  uint32_t y1 = UINT32_MAX) {
    if (radius == 0) return in;
    x1 = std::min(x1, in.width);
    y1 = std::min(y1, in.height);
    RgbaImage pass = in;
    const int r = static_cast<int>(radius);
    auto at = [](const RgbaImage& im, int x, int y, int c) {
        x = std::clamp(x, 0, static_cast<int>(im.width) - 1);
        y = std::clamp(y, 0, static_cast<int>(im.height) - 1);
        return im.pixels[(static_cast<size_t>(y) * im.width + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)];
    };
    for (int horizontal = 1; horizontal >= 0; --horizontal) {
        const RgbaImage src = pass;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int k = -r; k <= r; ++k)
                        sum += horizontal ? at(src, static_cast<int>(x) + k, static_cast<int>(y), c)
                                          : at(src, static_cast<int>(x), static_cast<int>(y) + k, c);
                    pass.pixels[(size_t{y} * in.width + x) * 4 + static_cast<size_t>(c)] =
                        static_cast<uint8_t>(sum / (2 * r + 1));
                }
    }
    return pass;
}

struct BurstCase {
    std::string name;
    uint32_t width, height;
};

// The same picture blurred by 0, 1, 2 and 4 pixels ranks in that order, at a size looked at pixel
// by pixel and at a preview's size, where every second row and column is.
TEST(Sharpness, BlurRanksTheFramesOfABurst) {
    const std::vector<BurstCase> cases = {{"small preview", 480, 320}, {"full preview", 2400, 1600}};
    for (const BurstCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbaImage sharp = scene(c.width, c.height);
        // Given out of order, so that the ranking cannot come from the input order.
        const std::vector<uint32_t> radii = {2, 0, 4, 1};
        std::vector<std::optional<float>> scores;
        for (uint32_t r : radii) scores.push_back(sharpness_score(blurred(sharp, r)));
        const std::vector<size_t> expected = {1, 3, 0, 2};  // radius 0, 1, 2, 4
        EXPECT_EQ(order_by_sharpness(scores), expected);
        EXPECT_EQ(sharpest_frame(scores), std::optional<size_t>(1));
        for (const auto& s : scores) EXPECT_GT(*s, 0.0f);
    }
}

// A shallow depth of field is not blur: a sharp subject in front of a background blurred by 4
// pixels ranks above the same scene softened by 1 pixel everywhere.
TEST(Sharpness, SharpSubjectOnSoftBackgroundBeatsAUniformlySoftFrame) {
    const RgbaImage sharp = scene(640, 480);
    RgbaImage portrait = blurred(sharp, 4);
    // The subject: a 112 × 112 square in the middle, under 5 % of the frame.
    for (uint32_t y = 184; y < 296; ++y)
        std::copy_n(&sharp.pixels[(size_t{y} * 640 + 264) * 4], 112 * 4, &portrait.pixels[(size_t{y} * 640 + 264) * 4]);
    const RgbaImage soft = blurred(sharp, 1);
    EXPECT_GT(sharpness_score(portrait), sharpness_score(soft));
    // The portrait wins by its subject alone: its background on its own ranks below the soft frame.
    const RgbaImage background = blurred(sharp, 4);
    EXPECT_LT(sharpness_score(background), sharpness_score(soft));
}

TEST(Sharpness, PicturesWithoutDetailScoreZero) {
    RgbaImage mismatched = scene(64, 64);
    mismatched.pixels.resize(mismatched.pixels.size() - 4);
    const std::vector<std::pair<std::string, RgbaImage>> cases = {
        {"flat", filled(300, 200, {90, 120, 200, 255})},
        {"two pixels wide", scene(2, 50)},
        {"empty", RgbaImage{}},
        {"buffer shorter than its size", mismatched},
    };
    for (const auto& [name, image] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sharpness_score(image), 0.0f);
    }
}

TEST(Sharpness, SharpestFrameNeedsEveryScore) {
    using S = std::vector<std::optional<float>>;
    struct Case {
        std::string name;
        S scores;
        std::optional<size_t> sharpest;
        std::vector<size_t> order;
    };
    const std::vector<Case> cases = {
        {"ranked", {3.0f, 9.0f, 1.0f}, 1, {1, 0, 2}},
        {"ties go to the earlier frame", {5.0f, 7.0f, 7.0f}, 1, {1, 2, 0}},
        {"a frame not scored yet", {3.0f, std::nullopt, 9.0f}, std::nullopt, {2, 0, 1}},
        {"a single frame is no burst", {4.0f}, std::nullopt, {0}},
        {"nothing", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sharpest_frame(c.scores), c.sharpest);
        EXPECT_EQ(order_by_sharpness(c.scores), c.order);
    }
}

}  // namespace
