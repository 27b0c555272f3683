#include "develop/auto_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "images.h"

namespace {

using namespace tessaron;
using developtest::filled;
using developtest::row_of;

void expect_params(const AdjustParams& got, const AdjustParams& want) {
    const auto g = got.values(), w = want.values();
    static const char* names[] = {"brightness", "highlights", "shadows", "whites", "blacks", "contrast", "temperature",
                                  "tint", "vibrance", "saturation", "texture", "clarity", "dehaze"};
    for (size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(g[i], w[i], 1e-3) << names[i];
}

struct AutoCase {
    std::string name;
    RgbaImage image;
    AdjustParams want;
};

TEST(AutoParams, WorksOutTheCorrectionOfSmallPictures) {
    const std::vector<AutoCase> cases = {
        // All percentiles 128: white point 138, middle 133.
        {"uniform mid-grey", filled(20, 20, {128, 128, 128, 255}),
         {7 - std::log2(133.0f), 0, 0, 100, -100, 23.75f, 0, 0, 15, 10, 0, 0, 0}},
        // Luma 146 everywhere; a warm, magenta-leaning mean is pushed cool and green.
        {"uniform warm colour", filled(20, 20, {200, 128, 100, 255}),
         {7 - std::log2(151.0f), 0, 0, 100, -100, 23.75f, -100, 100, 15, 10, 0, 0, 0}},
        {"bright picture: highlights pulled", filled(20, 20, {240, 240, 240, 255}),
         {7 - std::log2(245.0f), -25.0f * 30 / 45, 0, 12.5f, -100, 23.75f, 0, 0, 15, 10, 0, 0, 0}},
        {"dark picture: shadows lifted", filled(20, 20, {20, 20, 20, 255}),
         {1, 0, 20, 100, -50, 23.75f, 0, 0, 15, 10, 0, 0, 0}},
        // Four samples: the 0.5 % and 15 % thresholds round down to 0 samples, so both are bin 0;
        // lumas 0, 28, 76, 255 put the 85th and 99.5th at 76.
        {"four pixels", row_of({{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}}),
         {1, 0, 30, 100, 0, 15.5f, 0, 100, 15, 10, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_params(auto_params(c.image), c.want);
    }
}

TEST(AutoParams, LooksAtEveryKthPixelOfALargePicture) {
    // 1,000,000 pixels: every 5th is looked at. Those are black, all the others white, so the
    // correction is the one of a black picture.
    RgbaImage image = filled(1000, 1000, {255, 255, 255, 255});
    for (size_t i = 0; i < 1'000'000; i += 5) developtest::set_pixel(image, i % 1000, i / 1000, {0, 0, 0, 255});
    const AdjustParams p = auto_params(image);
    EXPECT_FLOAT_EQ(p.brightness, 1);     // middle (0 + 10) / 2 = 5
    EXPECT_FLOAT_EQ(p.whites, 100);       // white point 10
    EXPECT_FLOAT_EQ(p.contrast, 23.75f);  // 25 × (0 − 10 + 200) / 200
    EXPECT_FLOAT_EQ(p.shadows, 30);
}

TEST(AutoParams, PicturesWithoutPixelsGiveFiniteValues) {
    RgbaImage broken = filled(8, 8, {10, 10, 10, 255});
    broken.pixels.pop_back();
    for (const RgbaImage& image : {RgbaImage{}, broken}) {
        for (float v : auto_params(image).values()) EXPECT_TRUE(std::isfinite(v));
    }
}

}  // namespace
