#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "decoder/decoder.h"
#include "decoder/orientation.h"
#include "testkit.h"

namespace {

using tessaron::decoder::apply_orientation;
using tessaron::decoder::DecodedImage;
using tessaron::decoder::Orientation;

// A 3 × 2 grey image whose pixel values name their position:  1 2 3
//                                                            4 5 6
DecodedImage numbered() { return DecodedImage{3, 2, 1, {1, 2, 3, 4, 5, 6}}; }

TEST(ApplyOrientation, EachExifValueTurnsTheStoredPixelsUpright) {
    struct Case {
        int value;
        uint32_t w, h;
        std::vector<uint8_t> pixels;
    };
    // What the camera stored for an upright "1 2 3 / 4 5 6" is undone here: the expected grids
    // are the stored grid transformed as the EXIF meaning of each value says.
    const Case cases[] = {
        {1, 3, 2, {1, 2, 3, 4, 5, 6}},
        {2, 3, 2, {3, 2, 1, 6, 5, 4}},        // mirror left-right
        {3, 3, 2, {6, 5, 4, 3, 2, 1}},        // rotate 180°
        {4, 3, 2, {4, 5, 6, 1, 2, 3}},        // mirror top-bottom
        {5, 2, 3, {1, 4, 2, 5, 3, 6}},        // transpose
        {6, 2, 3, {4, 1, 5, 2, 6, 3}},        // rotate 90° clockwise
        {7, 2, 3, {6, 3, 5, 2, 4, 1}},        // transverse
        {8, 2, 3, {3, 6, 2, 5, 1, 4}},        // rotate 90° counter-clockwise
    };
    for (const Case& c : cases) {
        const DecodedImage out = apply_orientation(numbered(), static_cast<Orientation>(c.value));
        EXPECT_EQ(out.width, c.w) << "orientation " << c.value;
        EXPECT_EQ(out.height, c.h) << "orientation " << c.value;
        EXPECT_EQ(out.pixels, c.pixels) << "orientation " << c.value;
    }
    EXPECT_EQ(apply_orientation(numbered(), std::nullopt).pixels, numbered().pixels);
}

TEST(ApplyOrientation, KeepsWholePixelsOfEveryChannelCount) {
    DecodedImage rgb{2, 1, 3, {10, 11, 12, 20, 21, 22}};
    const DecodedImage rotated = apply_orientation(rgb, Orientation::Rotate90);
    EXPECT_EQ(rotated.width, 1u);
    EXPECT_EQ(rotated.height, 2u);
    EXPECT_EQ(rotated.pixels, (std::vector<uint8_t>{10, 11, 12, 20, 21, 22}));
    DecodedImage rgba{2, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(apply_orientation(rgba, Orientation::MirrorHorizontal).pixels, (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
}

double mean_abs_diff(const DecodedImage& a, const DecodedImage& b) {
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return sum / static_cast<double>(a.pixels.size());
}

// The sample sets hold one picture stored with each of the eight orientations; once decoded
// upright, all must show the same picture as the file stored with orientation 1.
TEST(DecodePhoto, EverySampleOrientationComesOutUpright) {
    TESSARON_REQUIRE_SAMPLES();
    const auto dir = testkit::samples_dir() / "orientation";
    for (const std::string kind : {"landscape", "portrait"}) {
        auto reference = tessaron::decoder::decode_photo(dir / (kind + "_1.jpg"), false);
        ASSERT_TRUE(reference.ok()) << reference.error();
        // The files were encoded one by one from a noisy picture, so even the right orientation
        // differs a little; a mirrored copy (the closest wrong answer) differs far more.
        const double wrong = mean_abs_diff(*reference, apply_orientation(*reference, Orientation::MirrorHorizontal));
        ASSERT_GT(wrong, 35.0);
        for (int value = 2; value <= 8; ++value) {
            const auto path = dir / (kind + "_" + std::to_string(value) + ".jpg");
            auto got = tessaron::decoder::decode_photo(path, false);
            ASSERT_TRUE(got.ok()) << path << ": " << got.error();
            ASSERT_EQ(got->width, reference->width) << path;
            ASSERT_EQ(got->height, reference->height) << path;
            EXPECT_LT(mean_abs_diff(*got, *reference), 25.0) << path;
        }
    }
}

}  // namespace
