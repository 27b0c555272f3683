/*
 * Checks what the JPEG decoder returns for streams of known content: sizes, orientation, colours
 * and error texts. The tests generate bytes with the fixtures, some of them patched or cut short,
 * decode them from memory or from a file, and compare the result. Two sizes matter throughout: the
 * one libjpeg decodes to at a reduced DCT scale, and the final one after resampling. Colours are
 * compared with a tolerance because JPEG is lossy, whereas error texts are mostly matched exactly.
 */
#include <gtest/gtest.h>

#include "decoder/jpeg_codec.h"
#include "decoder/resample.h"
#include "fixtures.h"
#include "testkit.h"

namespace {

using fixtures::Bytes;
using tessaron::decoder::decode_jpeg_file;
using tessaron::decoder::decode_jpeg_memory;
using tessaron::decoder::JpegDecodeOptions;
using tessaron::decoder::Orientation;

// A side of 0 asks for no fitting, which lets tests run the full-size path through the same
// helper.
JpegDecodeOptions fit(uint32_t side) {
    JpegDecodeOptions o;
    o.fit_max_side = side;
    return o;
}

TEST(JpegDecode, ShrinksToTheSmallestDctScaleThatCoversTheTarget) {
    struct Case {
        // ow and oh are the size expected straight from the DCT scaling, before any resampling.
        uint32_t w, h, side, ow, oh;
    };
    // Scales are eighths and the scaled sides round up: 500 × 300 at 7/8 is 437.5 × 262.5, hence
    // 438 × 263. For 1620 wide, 1/8 gives 203, short of 384, so 2/8 is the first that covers it.
    const Case cases[] = {
        {6000, 4000, 384, 750, 500},    // 1/8 covers 384 × 256
        {6000, 4000, 2400, 3000, 2000}, // 3/8 would give 2250 < 2400: 4/8
        {1620, 1080, 384, 405, 270},    // 2/8
        {500, 300, 384, 438, 263},      // target 384 × 230: 7/8 (6/8 gives 375)
        {384, 256, 384, 384, 256},      // already fits: full size
        {6000, 4000, 0, 6000, 4000},    // no fitting asked
    };
    for (const Case& c : cases) {
        const Bytes stream = fixtures::flat_jpeg(c.w, c.h, fixtures::GREY);
        auto pic = decode_jpeg_memory(stream, fit(c.side));
        ASSERT_TRUE(pic.ok()) << pic.error();
        EXPECT_EQ(pic->decoded_width, c.ow) << c.w << "x" << c.h << " for " << c.side;
        EXPECT_EQ(pic->decoded_height, c.oh) << c.w << "x" << c.h << " for " << c.side;
        EXPECT_EQ(pic->full_width, c.w);
        EXPECT_EQ(pic->full_height, c.h);
        // and the result is resampled the rest of the way to the fitted size
        const auto fitted = tessaron::decoder::fit_within(c.w, c.h, c.side == 0 ? UINT32_MAX : c.side);
        // The delivered picture has the fitted size, not the DCT size: 6000 × 4000 for 384 is
        // decoded at 750 × 500 but comes out at 384 × 256. For side 0 the limit is UINT32_MAX,
        // which leaves the full size as the expectation.
        EXPECT_EQ(pic->image.width, fitted.width);
        EXPECT_EQ(pic->image.height, fitted.height);
    }
}

TEST(JpegDecode, ReportsTheStreamsOwnOrientation) {
    const Bytes plain = fixtures::flat_jpeg(64, 48, fixtures::RED);
    for (uint16_t value = 1; value <= 8; ++value) {
        auto pic = decode_jpeg_memory(fixtures::with_orientation(plain, value));
        ASSERT_TRUE(pic.ok()) << pic.error();
        EXPECT_EQ(pic->orientation, static_cast<Orientation>(value));
    }
    // Exif defines 1 to 8 only. Other values must not fail the decode; they read as no
    // orientation, just like a stream without an Exif segment.
    for (uint16_t value : {0, 9, 300}) {
        auto pic = decode_jpeg_memory(fixtures::with_orientation(plain, value));
        ASSERT_TRUE(pic.ok()) << pic.error();
        EXPECT_FALSE(pic->orientation.has_value()) << value;
    }
    auto none = decode_jpeg_memory(plain);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->orientation.has_value());
}

TEST(JpegDecode, RoundTripKeepsSizeAndColours) {
    const Bytes stream = fixtures::jpeg(fixtures::painted(64, 32, [](uint32_t x, uint32_t) { return x < 32 ? fixtures::RED : fixtures::BLUE; }));
    auto pic = decode_jpeg_memory(stream);
    ASSERT_TRUE(pic.ok()) << pic.error();
    ASSERT_EQ(pic->image.width, 64u);
    ASSERT_EQ(pic->image.height, 32u);
    const auto rgba = tessaron::decoder::to_rgba(pic->image);
    // Both rectangles stay 4 pixels away from the borders and from the colour change at x = 32,
    // where lossy coding could mix red and blue.
    EXPECT_TRUE(fixtures::near(fixtures::average(rgba.pixels, 64, 4, 4, 28, 28), fixtures::RED));
    EXPECT_TRUE(fixtures::near(fixtures::average(rgba.pixels, 64, 36, 4, 60, 28), fixtures::BLUE));
    // The decoded picture has no alpha of its own, so to_rgba has to fill in opaque.
    EXPECT_EQ(rgba.pixels[3], 255);

    tessaron::decoder::DecodedImage grey{16, 8, 1, std::vector<uint8_t>(128, 77)};
    auto grey_stream = tessaron::decoder::encode_jpeg(grey, 85);
    ASSERT_TRUE(grey_stream.ok());
    // The span only views the encoded bytes, so grey_stream must outlive the call.
    auto grey_pic = decode_jpeg_memory(std::span(reinterpret_cast<const uint8_t*>(grey_stream->data()), grey_stream->size()));
    ASSERT_TRUE(grey_pic.ok());
    // A greyscale stream stays at one channel instead of being expanded to RGB.
    EXPECT_EQ(grey_pic->image.channels, 1);
    EXPECT_NEAR(grey_pic->image.pixels[50], 77, 2);
}

TEST(JpegDecode, AdobeCmykComesOutAsRgb) {
    // Full ink of magenta and yellow: red. Also through the resampling path and as RGBA.
    const Bytes stream = fixtures::adobe_cmyk_jpeg(800, 600, 0, 255, 255, 0);
    // Side 0 takes the full-size path. With 384 the target is 384 × 288, so the stream is decoded
    // at 4/8 (400 × 300) and then resampled.
    for (const uint32_t side : {0u, 384u}) {
        for (const bool rgba : {false, true}) {
            JpegDecodeOptions o = fit(side);
            o.rgba = rgba;
            auto pic = decode_jpeg_memory(stream, o);
            ASSERT_TRUE(pic.ok()) << pic.error();
            EXPECT_EQ(pic->image.channels, rgba ? 4 : 3);
            EXPECT_EQ(pic->image.width, side == 0 ? 800u : 384u);
            const auto img = tessaron::decoder::to_rgba(pic->image);
            // The stored samples are 255, 0, 0, 255. Read as plain ink amounts they would mean
            // full cyan and black, giving a black picture, so red shows that the inversion was
            // undone.
            EXPECT_TRUE(fixtures::near(fixtures::average(img.pixels, img.width, 0, 0, img.width, img.height), fixtures::Rgb{255, 0, 0}, 6))
                << side << " " << rgba;
        }
    }
}

// Patches the frame header of a real stream to claim another size.
Bytes claiming(Bytes stream, uint16_t w, uint16_t h) {
    // Finds the first FF C0, the baseline frame header, starting after SOI. Marker, length and
    // precision take five bytes, then come height and width, high byte first: a height of 10923 is
    // written as 2A AB.
    for (size_t i = 2; i + 9 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xC0) {
            stream[i + 5] = static_cast<uint8_t>(h >> 8), stream[i + 6] = static_cast<uint8_t>(h);
            stream[i + 7] = static_cast<uint8_t>(w >> 8), stream[i + 8] = static_cast<uint8_t>(w);
            return stream;
        }
    throw std::runtime_error("no frame header");
}

TEST(JpegDecode, RefusesPicturesOverTheMemoryLimitBeforeDecoding) {
    const Bytes small = fixtures::flat_jpeg(64, 64, fixtures::GREY);
    // 16384 × 10923 × 3 bytes = 512 MiB + 16 KiB: just over. 16384 × 10922 × 3 fits.
    for (uint32_t side : {0u, 384u, 2400u}) {
        // The claimed full size counts even when fitting would shrink the decode: for 384, a 1/8
        // scale would need just 2048 × 1366 pixels, yet the stream is still refused.
        auto over = decode_jpeg_memory(claiming(small, 16384, 10923), fit(side));
        ASSERT_FALSE(over.ok());
        EXPECT_NE(over.error().find("512 MiB"), std::string::npos) << over.error();
    }
    // Just under the limit the header is accepted; the stream then ends long before the picture
    // does, which is the decoder's own (truncation) error, not the limit's.
    auto under = decode_jpeg_memory(claiming(small, 16384, 10922), fit(384));
    ASSERT_FALSE(under.ok());
    EXPECT_EQ(under.error().find("512 MiB"), std::string::npos) << under.error();

    // The checks on generated data stand above this line, so they run whatever it decides.
    TESSARON_REQUIRE_SAMPLES();
    auto bomb = decode_jpeg_file(testkit::samples_dir() / "bad" / "bomb_65500x65500.jpg");
    ASSERT_FALSE(bomb.ok());
    EXPECT_NE(bomb.error().find("65500 x 65500"), std::string::npos) << bomb.error();
}

TEST(JpegDecode, TruncatedStreamsFailWithTheDecodersText) {
    // The casts wrap modulo 256, which gives a busy picture whose scan data far outweighs its
    // headers, so cutting the stream in half lands in the middle of the scan.
    const Bytes whole = fixtures::jpeg(fixtures::painted(256, 256, [](uint32_t x, uint32_t y) {
        return fixtures::Rgb{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 13), static_cast<uint8_t>(x ^ y)};
    }));
    struct Case {
        size_t keep;
        const char* text;
    };
    const Case cases[] = {
        {0, "Empty input file"},
        {2, "Premature end of JPEG file"},
        {whole.size() / 2, "Premature end of JPEG file"},
    };
    testkit::TempDir tmp;
    for (const Case& c : cases) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
        // Memory and file input must report the same text for the same bytes. Zero bytes have a
        // message of their own, while two bytes, a bare SOI, already count as a premature end.
        auto from_memory = decode_jpeg_memory(cut);
        ASSERT_FALSE(from_memory.ok()) << c.keep;
        EXPECT_EQ(from_memory.error(), c.text) << c.keep;
        testkit::write_file(tmp / "cut.jpg", cut);
        auto from_file = decode_jpeg_file(tmp / "cut.jpg");
        ASSERT_FALSE(from_file.ok()) << c.keep;
        EXPECT_EQ(from_file.error(), c.text) << c.keep;
    }
}

TEST(JpegDecode, AStreamLackingOnlyItsEndMarkerIsComplete) {
    const Bytes whole = fixtures::flat_jpeg(64, 64, fixtures::BLUE);
    // Drops the final FF D9 only. All the picture data is still there, so this must succeed,
    // unlike the cuts in the truncation test.
    auto pic = decode_jpeg_memory(std::span(whole).first(whole.size() - 2));
    ASSERT_TRUE(pic.ok()) << pic.error();
    EXPECT_EQ(pic->image.width, 64u);
}

TEST(JpegDecode, MissingFileGivesTheSystemText) {
    auto pic = decode_jpeg_file("/nonexistent/folder/x.jpg");
    ASSERT_FALSE(pic.ok());
    // An exact match: the system's message comes through without a path or prefix.
    EXPECT_EQ(pic.error(), "No such file or directory");
}

}  // namespace
