#include "develop/auto_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Stops of linear light between two 8-bit sRGB values.
float stops(float from, float to) {
    auto linear = [](double v8) {
        const double v = v8 / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return static_cast<float>(std::log2(linear(to) / linear(from)));
}

TEST(AutoParams, WorksOutTheCorrectionOfSmallPictures) {
    const std::vector<AutoCase> cases = {
        // All percentiles 128: white point 138, middle 133; whites and blacks held at 60.
        {"uniform mid-grey", filled(20, 20, {128, 128, 128, 255}),
         {stops(133, 128), 0, 0, 60, -60, 23.75f, 0, 0, 15, 10, 0, 0, 0}},
        // Luma 146 everywhere; a field of one strong colour ((max − min) / max = 0.5) is a colour,
        // not a white under a cast: the white balance stays.
        {"uniform strong colour", filled(20, 20, {200, 128, 100, 255}),
         {stops(151, 128), 0, 0, 60, -60, 23.75f, 0, 0, 15, 10, 0, 0, 0}},
        // A uniform warm grey is a cast: grey 143.33 gives gains 0.843, 1.024, 1.194, so it is
        // cooled (0.5 × (−52.3 − 64.8)) and its slight magenta lean pushed green (+23.8).
        {"uniform warm grey", filled(20, 20, {170, 140, 120, 255}),
         {stops(151, 128), 0, 0, 60, -60, 23.75f, -58.5512f, 23.8094f, 15, 10, 0, 0, 0}},
        // The middle 245 is 2.08 stops above mid-grey: exposure at its end.
        {"bright picture: highlights pulled", filled(20, 20, {240, 240, 240, 255}),
         {-1, -25.0f * 30 / 45, 0, 12.5f, -60, 23.75f, 0, 0, 15, 10, 0, 0, 0}},
        {"dark picture: shadows lifted, exposure at its end", filled(20, 20, {20, 20, 20, 255}),
         {1, 0, 20, 60, -50, 23.75f, 0, 0, 15, 10, 0, 0, 0}},
        // Four samples: the 0.5 % and 15 % thresholds round down to 0 samples, so both are bin 0;
        // lumas 0, 28, 76, 255 put the 85th and 99.5th at 76. Green's mean is far below grey's,
        // but the brightest pixel is blown white: no white patch confirms a cast, so no shift.
        {"four pixels", row_of({{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}}),
         {1, 0, 30, 60, 0, 15.5f, 0, 0, 15, 10, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_params(auto_params(c.image), c.want);
    }
}

// A 64 × 64 picture: a diagonal ramp of light times a colour, plus a small pattern of tinted
// pixels, so the percentiles and means are those of a real scene rather than of one colour.
RgbaImage scene(float lo, float hi, float r, float g, float b) {
    RgbaImage image = filled(64, 64, {0, 0, 0, 255});
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const float v = lo + (hi - lo) * static_cast<float>(x + y) / 126.0f;
            const float wobble = (x * 7 + y * 3) % 5 == 0 ? 4.0f : 0.0f;  // a little colour noise
            auto byte = [](float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 255.0f)); };
            developtest::set_pixel(image, x, y, {byte(v * r + wobble), byte(v * g), byte(v * b - wobble), 255});
        }
    }
    return image;
}

// A 64 × 64 scene that is nine tenths one colour (a ramp of it), with a band of bright neutral
// pixels (clouds, a hull) that are not blown.
RgbaImage meadow(std::array<float, 3> colour) {
    RgbaImage image = scene(30, 200, colour[0] / 128.0f, colour[1] / 128.0f, colour[2] / 128.0f);
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 64; ++x) developtest::set_pixel(image, x, y, {228, 230, 226, 255});
    return image;
}

TEST(AutoParams, StaysWithinItsCapsAndMovesWhiteBalanceOnlyOnACast) {
    struct Case {
        std::string name;
        RgbaImage image;
        bool cast;
    };
    const std::vector<Case> cases = {
        {"neutral scene", scene(10, 245, 1, 1, 1), false},
        {"neutral low-contrast scene", scene(90, 160, 1, 1, 1), false},
        {"faint warmth (3 %), no cast", scene(20, 230, 1.03f, 1, 0.97f), false},
        {"orange cast", scene(20, 230, 1.0f, 0.85f, 0.6f), true},
        {"blue cast", scene(20, 230, 0.7f, 0.85f, 1.0f), true},
        {"green cast", scene(20, 230, 0.85f, 1.0f, 0.85f), true},
        {"high-key", scene(200, 255, 1, 1, 1), false},
        {"high-key white, nearly blown", scene(240, 255, 1, 1, 1), false},
        {"low-key", scene(0, 60, 1, 1, 1), false},
        // Mostly one colour under neutral light: the mean leans far, the bright parts do not.
        {"green meadow, white clouds", meadow({70, 130, 40}), false},
        {"blue sea, white hull", meadow({40, 90, 170}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AdjustParams p = auto_params(c.image);
        EXPECT_LE(std::fabs(p.brightness), 1.0f);
        for (float AdjustParams::*f : {&AdjustParams::highlights, &AdjustParams::shadows, &AdjustParams::whites,
                                       &AdjustParams::blacks, &AdjustParams::contrast, &AdjustParams::temperature,
                                       &AdjustParams::tint, &AdjustParams::vibrance, &AdjustParams::saturation})
            EXPECT_LE(std::fabs(p.*f), 60.0f);
        if (c.cast) {
            EXPECT_TRUE(p.temperature != 0 || p.tint != 0);
        } else {
            EXPECT_EQ(p.temperature, 0);
            EXPECT_EQ(p.tint, 0);
        }
    }
    // The shifts point the right way: an orange cast is cooled, a blue one warmed, a green one
    // pushed toward magenta (tint down).
    EXPECT_LT(auto_params(scene(20, 230, 1.0f, 0.85f, 0.6f)).temperature, 0);
    EXPECT_GT(auto_params(scene(20, 230, 0.7f, 0.85f, 1.0f)).temperature, 0);
    EXPECT_LT(auto_params(scene(20, 230, 0.85f, 1.0f, 0.85f)).tint, 0);
}

TEST(AutoParams, PicturesWithoutPixelsGiveFiniteValues) {
    RgbaImage broken = filled(8, 8, {10, 10, 10, 255});
    broken.pixels.pop_back();
    for (const RgbaImage& image : {RgbaImage{}, broken}) {
        for (float v : auto_params(image).values()) EXPECT_TRUE(std::isfinite(v));
    }
}

}  // namespace
