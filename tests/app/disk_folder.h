#pragma once
// A small folder on disk opened in a headless PhotoApp, for tests that read back the XMP sidecars
// the writer puts beside the photos. The photos are stand-in files (the decoders fail on them):
// what the loupe shows comes from a preview loader that answers a plain picture, and every EXIF
// summary is empty, so no burst forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "testkit.h"
#include "xmp/xmp_catalog.h"
#include "xmp/xmp_import.h"

namespace harness {

struct DiskFolder {
    testkit::TempDir dir;
    std::vector<std::string> paths;
    Harness h{[](AppServices& s) {
                  s.read_exif = [](const std::string&) { return ExifSummary{}; };
                  s.load_preview = [](const std::string&) -> Result<RgbaImage> { return picture(320, 160); };
              },
              /*inline_jobs=*/true};

    explicit DiskFolder(const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            paths.push_back((dir / n).string());
            testkit::write_text(paths.back(), "not really a photo");
        }
        h.app().open_folder(dir.path().string());
        EXPECT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
        EXPECT_EQ(h.app().nav().visible, paths);
    }

    // What the photo's XMP sidecar says once every decision is on disk; none without a sidecar.
    std::optional<XmpValues> sidecar_of(const std::string& photo) {
        EXPECT_TRUE(h.app().flush_sidecars());
        const std::string sidecar = xmp_sidecar_path(photo);
        if (!std::filesystem::exists(sidecar)) return std::nullopt;
        return read_xmp_values(testkit::read_text(sidecar));
    }
    std::optional<CropRect> crop_on_disk(const std::string& photo) {
        const auto values = sidecar_of(photo);
        return values ? values->crop : std::nullopt;
    }
};

// The crop as a sidecar carries it: its texts keep a few decimals.
inline void expect_crop_near(const std::optional<CropRect>& got, const CropRect& want, const std::string& what) {
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_NEAR(got->left, want.left, 1e-4f) << what;
    EXPECT_NEAR(got->top, want.top, 1e-4f) << what;
    EXPECT_NEAR(got->right, want.right, 1e-4f) << what;
    EXPECT_NEAR(got->bottom, want.bottom, 1e-4f) << what;
}

}  // namespace harness
