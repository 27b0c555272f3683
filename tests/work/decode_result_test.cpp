/*
 * Checks how a decoded image is made ready for display: colour channels are multiplied by alpha,
 * and the failures tried here end as ordinary results. The first two tests run the conversion
 * directly on small images and compare whole pixel buffers. The last one passes in a decode
 * function that picks its outcome from the path, so a success, a returned error and several kinds
 * of throw go through the same call.
 */
#include "work/decode_result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/check.h"

namespace {

using tessaron::DecodeFunction;
using tessaron::Result;
using tessaron::RgbaImage;

TEST(PremultiplyAlpha, EachChannelBecomesRoundedChannelTimesAlpha) {
    struct Case {
        uint8_t channel, alpha, expected;
    };
    const Case cases[] = {
        {255, 255, 255}, {17, 255, 17},  // opaque: unchanged
        {200, 0, 0},     {255, 0, 0},    // transparent: black
        {255, 128, 128}, {100, 128, 50},  // 12800 / 255 = 50.2
        {3, 85, 1},                       // exactly 1
        {127, 1, 0},     {128, 1, 1},     // 0.498 rounds down, 0.502 up
        {254, 1, 1},     {1, 254, 1},     // 0.996
        {255, 1, 1},     {2, 191, 1},     // 1.498
    };
    for (const auto& c : cases) {
        // The three colour channels share one value, so a single comparison shows that they are
        // treated alike and that alpha itself stays as it was.
        RgbaImage image{1, 1, {c.channel, c.channel, c.channel, c.alpha}};
        tessaron::premultiply_alpha(image);
        EXPECT_EQ(image.pixels, (std::vector<uint8_t>{c.expected, c.expected, c.expected, c.alpha}))
            << "channel " << int(c.channel) << " alpha " << int(c.alpha);
    }
}

TEST(PremultiplyAlpha, ConvertsEveryPixelWithItsOwnAlpha) {
    // The three alphas differ, so using a neighbour's alpha would show. In the last pixel 180 * 51
    // / 255 = 36 exactly; in the first 50 * 128 / 255 = 25.1 becomes 25.
    RgbaImage image{3, 1, {200, 100, 50, 128, /**/ 10, 20, 30, 255, /**/ 90, 180, 255, 51}};
    tessaron::premultiply_alpha(image);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{100, 50, 25, 128, 10, 20, 30, 255, 18, 36, 51, 51}));
}

TEST(DecodeForDisplay, SuccessIsPremultipliedErrorsKeepTheirTextFailuresBecomePanic) {
    const DecodeFunction decode = [](const std::string& path) -> Result<RgbaImage> {
        if (path == "ok.jpg") return RgbaImage{1, 1, {200, 100, 50, 128}};
        if (path == "no-preview.cr2") return tessaron::make_error("no embedded JPEG preview found");
        if (path == "check.jpg") tessaron::check(false, "decoder state");
        if (path == "runtime.jpg") throw std::runtime_error("vector too long");
        if (path == "alloc.jpg") throw std::bad_alloc();
        // An int does not derive from std::exception, so only a catch-all handler can turn this
        // one into a result.
        throw 7;
    };
    struct Case {
        std::string path;
        std::string error;  // empty: success expected
    };
    const Case cases[] = {
        {"no-preview.cr2", "no embedded JPEG preview found"},
        {"check.jpg", "panic during decode"},
        {"runtime.jpg", "panic during decode"},
        {"alloc.jpg", "panic during decode"},
        {"foreign-throw.jpg", "panic during decode"},
    };
    for (const auto& c : cases) {
        const auto result = tessaron::decode_for_display(c.path, decode);
        EXPECT_EQ(result.path, c.path);
        ASSERT_FALSE(result.image.ok()) << c.path;
        EXPECT_EQ(result.image.error(), c.error);
    }
    const auto result = tessaron::decode_for_display("ok.jpg", decode);
    EXPECT_EQ(result.path, "ok.jpg");
    ASSERT_TRUE(result.image.ok());
    EXPECT_EQ(result.image->pixels, (std::vector<uint8_t>{100, 50, 25, 128}));
}

}  // namespace
