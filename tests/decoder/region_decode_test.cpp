// Full-resolution regions for the loupe: a region decode gives exactly the pixels of the same
// rectangle of the whole upright decode, whatever the EXIF orientation, the chroma subsampling
// edges or the iMCU alignment; a RAW file's region comes from its largest embedded JPEG; regions
// outside the picture and damaged files are errors.
#include <gtest/gtest.h>

#include <cstring>

#include "decoder/decoder.h"
#include "decoder/region_decode.h"
#include "fixtures.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using tessaron::RgbaImage;
using tessaron::decoder::FullSize;
using tessaron::decoder::PixelRect;

// Busy, asymmetric content: every pixel differs from its neighbours and from its mirror images,
// so a wrong orientation or a shifted column shows.
fixtures::Bytes busy_jpeg(uint32_t w, uint32_t h) {
    return fixtures::jpeg(fixtures::painted(w, h, [](uint32_t x, uint32_t y) {
        return fixtures::Rgb{static_cast<uint8_t>((x * 7 + y * 3) & 255), static_cast<uint8_t>((x * x + 5 * y) & 255),
                             static_cast<uint8_t>((x * 13) ^ (y * 11))};
    }));
}

// The rectangle `r` of an RGBA picture.
RgbaImage crop(const RgbaImage& full, PixelRect r) {
    RgbaImage out;
    out.width = r.width;
    out.height = r.height;
    out.pixels.resize(size_t{r.width} * r.height * 4);
    for (uint32_t y = 0; y < r.height; ++y)
        std::memcpy(out.pixels.data() + size_t{y} * r.width * 4,
                    full.pixels.data() + ((size_t{r.y} + y) * full.width + r.x) * 4, size_t{r.width} * 4);
    return out;
}

// The largest difference of one channel between two pictures of the same size.
int largest_difference(const RgbaImage& a, const RgbaImage& b) {
    int d = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) d = std::max(d, std::abs(int{a.pixels[i]} - int{b.pixels[i]}));
    return d;
}

void expect_region_matches(const fs::path& file, const RgbaImage& full, PixelRect r, const std::string& label) {
    auto region = tessaron::decoder::decode_photo_region(file, r);
    ASSERT_TRUE(region.ok()) << label << ": " << region.error();
    ASSERT_EQ(region->width, r.width) << label;
    ASSERT_EQ(region->height, r.height) << label;
    EXPECT_EQ(largest_difference(*region, crop(full, r)), 0) << label << " at " << r.x << "," << r.y << " " << r.width
                                                              << "x" << r.height;
}

class RegionDecode : public ::testing::Test {
protected:
    testkit::TempDir tmp_;
};

TEST_F(RegionDecode, EqualsTheSameRectangleOfTheWholeDecodeInEveryOrientation) {
    // 203 × 141 stored: neither side a whole number of 16-pixel iMCUs.
    const fixtures::Bytes stored = busy_jpeg(203, 141);
    for (uint16_t o = 1; o <= 8; ++o) {
        const std::string label = std::string("orientation ").append(std::to_string(o));
        const fs::path file = tmp_.path() / std::string("o").append(std::to_string(o)).append(".jpg");
        testkit::write_file(file, fixtures::with_orientation(stored, o));
        auto whole = tessaron::decoder::decode_photo(file, true);
        ASSERT_TRUE(whole.ok()) << whole.error();
        const RgbaImage full = tessaron::decoder::to_rgba(*whole);
        const auto size = tessaron::decoder::probe_full_size(file);
        ASSERT_TRUE(size.ok()) << size.error();
        EXPECT_EQ(*size, (FullSize{full.width, full.height})) << label;
        const uint32_t w = full.width, h = full.height;
        const PixelRect regions[] = {
            {0, 0, w, h},                  // all of it
            {0, 0, 17, 9},                 // the top-left corner
            {w - 33, h - 21, 33, 21},      // the bottom-right corner, through the partial iMCUs
            {31, 45, 70, 50},              // inside, starting off the iMCU grid on both axes
            {16, 32, 64, 48},              // on the grid
            {w / 2, h / 2, 1, 1},          // one pixel
            {5, 0, 1, h},                  // one column from top to bottom
        };
        for (const PixelRect& r : regions) expect_region_matches(file, full, r, label);
    }
}

TEST_F(RegionDecode, ARawFileGivesItsLargestPreviewTurnedByItsOwnOrientation) {
    fixtures::RawFile raw;
    raw.orientation = 6;  // the RAW's own IFD0 says: rotate 90° clockwise
    raw.blobs.push_back({4096, fixtures::padded_to(fixtures::flat_jpeg(160, 120, fixtures::RED), 9000)});
    raw.blobs.push_back({65536, busy_jpeg(320, 200)});
    const fs::path file = tmp_.path() / "DSC_0001.NEF";
    testkit::write_file(file, fixtures::build_raw(raw));
    auto whole = tessaron::decoder::decode_photo(file, true);
    ASSERT_TRUE(whole.ok()) << whole.error();
    const RgbaImage full = tessaron::decoder::to_rgba(*whole);
    ASSERT_EQ(full.width, 200u);
    ASSERT_EQ(full.height, 320u);
    const auto size = tessaron::decoder::probe_full_size(file);
    ASSERT_TRUE(size.ok()) << size.error();
    EXPECT_EQ(*size, (FullSize{200, 320}));
    expect_region_matches(file, full, {23, 101, 120, 90}, "RAW");
}

TEST_F(RegionDecode, RegionsOutsideThePictureAndDamagedFilesAreErrors) {
    const fs::path file = tmp_.path() / "a.jpg";
    testkit::write_file(file, busy_jpeg(100, 80));
    const PixelRect outside[] = {{0, 0, 0, 10}, {0, 0, 101, 10}, {90, 0, 11, 10}, {0, 80, 10, 1}, {4000000000u, 0, 10, 10}};
    for (const PixelRect& r : outside) EXPECT_FALSE(tessaron::decoder::decode_photo_region(file, r).ok()) << r.x << "," << r.width;
    // Cut short in the middle of its scan: the rows asked for are not there.
    fixtures::Bytes cut = busy_jpeg(400, 300);
    cut.resize(cut.size() / 3);
    const fs::path damaged = tmp_.path() / "cut.jpg";
    testkit::write_file(damaged, cut);
    EXPECT_FALSE(tessaron::decoder::decode_photo_region(damaged, {0, 250, 100, 40}).ok());
    EXPECT_FALSE(tessaron::decoder::decode_photo_region(tmp_.path() / "missing.jpg", {0, 0, 1, 1}).ok());
    EXPECT_FALSE(tessaron::decoder::probe_full_size(tmp_.path() / "missing.jpg").ok());
}

}  // namespace
