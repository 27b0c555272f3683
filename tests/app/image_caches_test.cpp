// Thumbnail and preview caches of the application state, fed through their real channels.
#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

RgbaImage solid(uint32_t w, uint32_t h) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w) * h * 4, 200);
    return img;
}

}  // namespace

TEST(ThumbnailDrain, AtMost32PerFrame) {
    Harness h;
    auto [tx, rx] = make_channel<DecodeResult>();
    h.app().attach_decode_queue(nullptr, std::move(rx));
    for (int i = 0; i < 100; ++i) tx.send(DecodeResult{"/f/" + std::to_string(i) + ".jpg", solid(4, 3)});
    std::vector<size_t> per_frame;
    for (int f = 0; f < 5; ++f) {
        const size_t before = h.textures().created.size();
        const Repaint r = h.frame();
        per_frame.push_back(h.textures().created.size() - before);
        if (f < 4) {
            EXPECT_EQ(r.kind, Repaint::Kind::Now) << "frames are requested while thumbnails arrive";
        }
    }
    EXPECT_EQ(per_frame, (std::vector<size_t>{32, 32, 32, 4, 0}));
    EXPECT_EQ(h.textures().created[0], "/f/0.jpg");  // textures are named by the photo path
}

TEST(ThumbnailDrain, FailuresAreRecordedAndReplacedTexturesReleased) {
    Harness h;
    h.set_photos({"a.jpg", "b.jpg"}, "/f");
    h.deliver_thumbnails({{"/f/a.jpg", make_error("no embedded JPEG preview found")},
                          {"/f/b.jpg", solid(2, 2)},
                          {"/f/b.jpg", solid(2, 2)}});
    EXPECT_EQ(h.app().caches().thumb_errors.at("/f/a.jpg"), "no embedded JPEG preview found");
    EXPECT_EQ(h.textures().released, std::vector<std::string>{"/f/b.jpg"});
    EXPECT_EQ(h.textures().live.size(), 1u);
    EXPECT_EQ(h.app().caches().thumbs_pending_count, 0u);
}

class PreviewCache : public ::testing::Test {
protected:
    // Preview jobs run inline and "decode" to a picture of a size chosen per photo.
    Harness h{[this](AppServices& s) {
                  s.load_preview = [this](const std::string& p) -> Result<RgbaImage> {
                      if (p.find("bad") != std::string::npos) return make_error("broken");
                      return solid(size.first, size.second);
                  };
                  s.read_exif = [](const std::string&) { return ExifSummary{}; };
              },
              /*inline_jobs=*/true};
    std::pair<uint32_t, uint32_t> size{60, 40};
};

TEST_F(PreviewCache, TwentyFivePreviewsKeepTwentyFourTexturesDroppingTheLeastRecentlyDrawn) {
    for (int i = 0; i < 24; ++i) {
        h.app().request_preview("/f/" + std::to_string(i) + ".jpg");
        h.frame();
    }
    // Drawing photo 0 again makes photo 1 the least recently used.
    ASSERT_NE(h.app().preview_texture_for_drawing("/f/0.jpg"), nullptr);
    h.app().request_preview("/f/24.jpg");
    h.frame();
    EXPECT_EQ(h.app().preview_textures().size(), 24u);
    EXPECT_TRUE(h.app().preview_textures().contains("/f/0.jpg"));
    EXPECT_FALSE(h.app().preview_textures().contains("/f/1.jpg"));
    EXPECT_EQ(h.textures().released, std::vector<std::string>{"preview::/f/1.jpg"});
}

TEST_F(PreviewCache, FourthPreviewDropsTheOldestPixelsButKeepsItsTexture) {
    for (const char* p : {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg"}) {
        h.app().request_preview(p);
        h.frame();
    }
    EXPECT_EQ(h.app().caches().preview_pixels_order, (std::vector<std::string>{"/f/b.jpg", "/f/c.jpg", "/f/d.jpg"}));
    EXPECT_FALSE(h.app().caches().preview_pixels.count("/f/a.jpg"));
        EXPECT_TRUE(h.app().preview_textures().contains("/f/a.jpg"));
}

TEST_F(PreviewCache, ReducedCopySizes) {
    struct Case {
        uint32_t w, h, sw, sh;
    } cases[] = {{2400, 1600, 400, 266}, {1600, 2400, 266, 400}, {400, 300, 400, 300}, {4000, 1, 400, 1}};
    int n = 0;
    for (const auto& c : cases) {
        size = {c.w, c.h};
        const std::string p = "/f/" + std::to_string(n++) + ".jpg";
        h.app().request_preview(p);
        h.frame();
        const auto& small = h.app().caches().preview_pixels.at(p).small;
        EXPECT_EQ(small->width, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(small->height, c.sh) << c.w << "x" << c.h;
    }
}

TEST_F(PreviewCache, FailedPreviewIsForgottenAndRetried) {
    h.app().request_preview("/f/bad.jpg");
    EXPECT_TRUE(h.app().caches().preview_pending.count("/f/bad.jpg"));
    h.frame();
    EXPECT_FALSE(h.app().caches().preview_pending.count("/f/bad.jpg"));
    EXPECT_FALSE(h.app().preview_textures().contains("/f/bad.jpg"));
    const size_t before = h.textures().created.size();
    h.app().request_preview("/f/bad.jpg");
    EXPECT_TRUE(h.app().caches().preview_pending.count("/f/bad.jpg")) << "a new request starts a new job";
    h.frame();
    EXPECT_EQ(h.textures().created.size(), before);
}
