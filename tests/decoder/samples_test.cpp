/*
 * Runs the photo decoder over real sample files on disk and checks full decodes, thumbnails and
 * previews against each other, against fixed size limits and against exact error texts. Folders
 * are walked file by file, so a sample dropped into one is tested without a code change. Each test
 * gets a fresh fixture, whose temporary directory serves as XDG_CACHE_HOME while it runs. The last
 * test compares a preview byte for byte with a fitted decode of the same photo.
 */
#include <gtest/gtest.h>

#include <map>

#include "decoder/decoder.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using tessaron::decoder::decode_photo;
using tessaron::decoder::decode_photo_fitted;
using tessaron::decoder::load_preview;
using tessaron::decoder::load_thumbnail;

// Directory iteration has no defined order, so the paths are sorted to keep runs and their
// failures repeatable. A missing directory throws; an empty one gives an empty list, and the loops
// over it then check nothing.
std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() != ".md") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class Samples : public ::testing::Test {
protected:
    void SetUp() override { TESSARON_REQUIRE_SAMPLES(); }
    // Must stay declared before cache_home_, whose initialiser reads this path. Members are
    // destroyed in reverse order, so the variable's guard also goes before the directory does.
    testkit::TempDir cache_;
    testkit::ScopedEnv cache_home_{"XDG_CACHE_HOME", cache_.path().string()};
};

TEST_F(Samples, CameraJpegsDecodeUpright) {
    for (const fs::path& p : files_in(testkit::samples_dir() / "jpeg")) {
        auto full = decode_photo(p, true);
        ASSERT_TRUE(full.ok()) << p << ": " << full.error();
        auto thumb = load_thumbnail(p);
        ASSERT_TRUE(thumb.ok()) << p << ": " << thumb.error();
        EXPECT_LE(std::max(thumb->width, thumb->height), 384u) << p;
        auto preview = load_preview(p);
        ASSERT_TRUE(preview.ok()) << p << ": " << preview.error();
        // Only an upper bound: a picture smaller than the limit passes at its own size.
        EXPECT_LE(std::max(preview->width, preview->height), 2400u) << p;
        // the three agree on the upright aspect
        EXPECT_EQ(full->width > full->height, thumb->width > thumb->height) << p;
        EXPECT_EQ(full->width > full->height, preview->width > preview->height) << p;
    }
    // The loop above only compares the three results with each other, so it would still pass if
    // all of them ignored the orientation. This file pins the absolute direction: taller than
    // wide.
    auto portrait = decode_photo(testkit::samples_dir() / "jpeg" / "canon_portrait_orientation6.jpg", false);
    ASSERT_TRUE(portrait.ok());
    EXPECT_GT(portrait->height, portrait->width);
}

TEST_F(Samples, RawStructuresDecodeOrFailWithAText) {
    // Their previews are stripped to a few bytes: most have nothing to show, none may crash.
    for (const fs::path& p : files_in(testkit::samples_dir() / "raw-structure")) {
        for (const bool largest : {false, true}) {
            auto got = decode_photo(p, largest);
            if (got.ok()) {
                EXPECT_GT(got->width, 0u) << p;
            } else {
                EXPECT_FALSE(got.error().empty()) << p;
            }
        }
        auto thumb = load_thumbnail(p);
        if (!thumb.ok()) {
            EXPECT_FALSE(thumb.error().empty()) << p;
        }
    }
}

// The bomb's figure counts three bytes per pixel: 65500 x 65500 x 3 = 12870750000 bytes, or 12274
// MiB rounded down.
TEST_F(Samples, BadFilesFailCleanlyOrDecode) {
    // The files with damaged EXIF data hold good pictures; the others must give these texts.
    const std::map<std::string, std::string> failures = {
        {"bomb_65500x65500.jpg", "Image too large to decode: 65500 x 65500 pixels need 12274 MiB, over the 512 MiB limit"},
        {"corrupted.jpg", "Corrupt JPEG data: premature end of data segment"},
        {"empty_0_bytes.jpg", "Empty input file"},
        {"png_named.jpg", "Not a JPEG file: starts with 0x89 0x50"},
        {"random_bytes.cr2", "no embedded JPEG preview found"},
        {"text_named.jpg", "Not a JPEG file: starts with 0x74 0x68"},
        {"truncated_4k.jpg", "Premature end of JPEG file"},
    };
    for (const fs::path& p : files_in(testkit::samples_dir() / "bad")) {
        const auto it = failures.find(p.filename().string());
        for (const bool largest : {false, true}) {
            auto got = decode_photo(p, largest);
            // A file without an entry in the map must decode, so a new broken sample needs its
            // text added there.
            if (it == failures.end()) {
                EXPECT_TRUE(got.ok()) << p << ": " << got.error();
            } else {
                ASSERT_FALSE(got.ok()) << p;
                EXPECT_EQ(got.error(), it->second) << p;
            }
        }
        auto thumb = load_thumbnail(p);
        // Equality checks both directions: listed files must fail here and all others must load.
        EXPECT_EQ(thumb.ok(), it == failures.end()) << p;
        auto preview = load_preview(p);
        EXPECT_EQ(preview.ok(), it == failures.end()) << p;
    }
}

TEST_F(Samples, PreviewMatchesTheSingleThreadedDecode) {
    // 3264 x 2448: decoded at 6/8 scale, 2448 x 1836, then resampled to 2400 x 1800, the path
    // where the preview resamples on a second thread. The reference does the same on one thread.
    testkit::TempDir dir;
    const fs::path photo = dir.path() / "jolla_8mp.jpg";
    fs::copy_file(testkit::samples_dir() / "jpeg" / "jolla_8mp.jpg", photo);
    const auto preview = load_preview(photo);
    ASSERT_TRUE(preview.ok()) << preview.error();
    const auto single = decode_photo_fitted(photo, true, tessaron::decoder::PREVIEW_MAX_SIDE);
    ASSERT_TRUE(single.ok()) << single.error();
    // The preview is RGBA, so the reference is brought to the same four-byte layout before bytes
    // are compared by index.
    const tessaron::RgbaImage want = tessaron::decoder::to_rgba(*single);
    ASSERT_EQ(preview->width, 2400u);
    ASSERT_EQ(preview->height, 1800u);
    // These size checks must stop the test before the loop, which indexes the preview by the
    // reference's length.
    ASSERT_EQ(want.width, preview->width);
    ASSERT_EQ(want.height, preview->height);
    int worst = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(preview->pixels[i]) - int(want.pixels[i])));
    EXPECT_EQ(worst, 0);
}

}  // namespace
