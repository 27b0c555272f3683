#include <gtest/gtest.h>

#include "decoder/embedded_jpegs.h"
#include "fixtures.h"

namespace {

using fixtures::Bytes;
using tessaron::decoder::EmbeddedJpeg;
using tessaron::decoder::find_embedded_jpegs;
using tessaron::decoder::find_jpeg_across_window;
using tessaron::decoder::scan_first_window;

void put(Bytes& buffer, size_t at, const Bytes& stream) {
    if (buffer.size() < at + stream.size()) buffer.resize(at + stream.size(), 0);
    std::copy(stream.begin(), stream.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(FindEmbeddedJpegs, KeepsStreamsFromTheMinimumLengthOn) {
    struct Case {
        size_t length;
        bool found;
    };
    for (const Case c : {Case{8191, false}, Case{8192, true}, Case{20000, true}}) {
        Bytes buffer(100, 0x11);
        put(buffer, 100, fixtures::padded_to(fixtures::flat_jpeg(300, 200, fixtures::RED), c.length));
        buffer.resize(buffer.size() + 50, 0x22);
        const auto found = find_embedded_jpegs(buffer, 1000);
        if (c.found) {
            ASSERT_EQ(found.size(), 1u) << c.length;
            EXPECT_EQ(found[0], (EmbeddedJpeg{1100, 1100 + c.length, 300})) << c.length;
        } else {
            EXPECT_TRUE(found.empty()) << c.length;
        }
    }
}

TEST(FindEmbeddedJpegs, ListsStreamsInFileOrderWithTheirLongSide) {
    Bytes buffer;
    put(buffer, 64, fixtures::padded_to(fixtures::flat_jpeg(160, 107, fixtures::RED), 9000));
    put(buffer, 20000, fixtures::padded_to(fixtures::flat_jpeg(1080, 1620, fixtures::GREEN), 30000));
    put(buffer, 60000, fixtures::padded_to(fixtures::flat_jpeg(640, 480, fixtures::BLUE), 12000));
    const auto found = find_embedded_jpegs(buffer, 0);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], (EmbeddedJpeg{64, 9064, 160}));
    EXPECT_EQ(found[1], (EmbeddedJpeg{20000, 50000, 1620}));
    EXPECT_EQ(found[2], (EmbeddedJpeg{60000, 72000, 640}));
}

TEST(FindEmbeddedJpegs, TrustsTheFirstEndMarker) {
    // A thumbnail inside the preview's APP1 ends the outer stream at the thumbnail's end marker:
    // that cut stream is under the minimum length, and the thumbnail lies inside it, so the scan
    // lists nothing.
    const Bytes inner = fixtures::flat_jpeg(160, 120, fixtures::RED);
    Bytes app1 = {0xFF, 0xE1, 0, 0};
    app1.insert(app1.end(), inner.begin(), inner.end());
    app1.resize(app1.size() + 9000, 0);
    app1[2] = static_cast<uint8_t>((app1.size() - 2) >> 8);
    app1[3] = static_cast<uint8_t>((app1.size() - 2) & 0xFF);
    Bytes outer = fixtures::padded_to(fixtures::flat_jpeg(1620, 1080, fixtures::GREEN), 40000);
    outer.insert(outer.begin() + 2, app1.begin(), app1.end());
    EXPECT_TRUE(find_embedded_jpegs(outer, 0).empty());
}

TEST(FindEmbeddedJpegs, RejectsStreamsWithoutAUsableFrameHeader) {
    const Bytes good = fixtures::padded_to(fixtures::flat_jpeg(400, 300, fixtures::RED), 9000);
    // SOI, then a segment whose length runs past the end marker.
    Bytes overlong = {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0};
    overlong.resize(9000, 0);
    overlong[8998] = 0xFF, overlong[8999] = 0xD9;
    // SOI, then scan data before any frame header.
    Bytes scan_first = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08};
    scan_first.resize(9000, 0);
    scan_first[8998] = 0xFF, scan_first[8999] = 0xD9;
    // A start-of-frame segment too short to hold a size (length 6) is skipped, and the walk
    // finds the real frame header after it.
    Bytes short_sof = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x06, 8, 0x10, 0x00, 0x10};
    short_sof.insert(short_sof.end(), good.begin() + 2, good.end());
    for (const auto& [name, stream, expected] : {std::tuple{"overlong", overlong, 0u}, std::tuple{"scan first", scan_first, 0u},
                                                  std::tuple{"short frame header", short_sof, 400u}}) {
        const auto found = find_embedded_jpegs(stream, 0);
        if (expected == 0) {
            EXPECT_TRUE(found.empty()) << name;
        } else {
            ASSERT_EQ(found.size(), 1u) << name;
            EXPECT_EQ(found[0].long_side, expected) << name;
        }
    }
}

TEST(FindEmbeddedJpegs, UnterminatedStartsDoNotMakeTheScanQuadratic) {
    // Four million bytes of "FF D8 FF" and no end marker: each start would otherwise search to
    // the end of the buffer, some 10^12 steps.
    Bytes buffer(4'000'000);
    for (size_t i = 0; i + 2 < buffer.size(); i += 3) buffer[i] = 0xFF, buffer[i + 1] = 0xD8, buffer[i + 2] = 0xFF;
    EXPECT_TRUE(find_embedded_jpegs(buffer, 0).empty());
}

TEST(FindJpegAcrossWindow, FindsOnlyTheStreamThatStraddlesTheWindowEnd) {
    const Bytes inside = fixtures::padded_to(fixtures::flat_jpeg(160, 100, fixtures::RED), 9000);
    const Bytes straddling = fixtures::padded_to(fixtures::flat_jpeg(1620, 1080, fixtures::GREEN), 30000);
    const Bytes after = fixtures::padded_to(fixtures::flat_jpeg(640, 480, fixtures::BLUE), 10000);
    struct Case {
        const char* name;
        size_t straddle_at;  // where the straddling stream starts (relative to the window end)
        bool expected;
    };
    const size_t window = 100000;
    for (const Case c : {Case{"starts well inside", 20000, true}, Case{"SOI in the last two bytes", 2, true},
                         Case{"SOI in the last three bytes", 3, true}, Case{"ends exactly at the window", 30000, false}}) {
        Bytes buffer;
        put(buffer, 1000, inside);
        put(buffer, window - c.straddle_at, straddling);
        put(buffer, window + 40000, after);
        const auto first = scan_first_window(std::span(buffer).first(window));
        // the first window alone holds the small stream (and the straddler when it ends in it)
        ASSERT_GE(first.found.size(), 1u) << c.name;
        EXPECT_EQ(first.found[0].start, 1000u) << c.name;
        const auto across = find_jpeg_across_window(buffer, window, first.resume);
        if (c.expected) {
            ASSERT_TRUE(across.has_value()) << c.name;
            EXPECT_EQ(*across, (EmbeddedJpeg{window - c.straddle_at, window - c.straddle_at + 30000, 1620})) << c.name;
        } else {
            EXPECT_FALSE(across.has_value()) << c.name;
            ASSERT_EQ(first.found.size(), 2u) << c.name;
        }
        // and the scan of the rest alone never lists the straddler or the small stream again
        const auto rest = find_embedded_jpegs(std::span(buffer).subspan(window), window);
        ASSERT_EQ(rest.size(), 1u) << c.name;
        EXPECT_EQ(rest[0].start, window + 40000) << c.name;
    }
}

}  // namespace
