// Thumbnail and preview caches of the application state, fed through their real channels: the
// texture budget, the window of thumbnails kept around the screen, the preview decoded only once
// the shown photo rests, failed previews, stale results of a folder left, and the frames asked
// for while thumbnails are on their way.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <atomic>
#include <cstdio>

#include "decoder/decoder.h"
#include "harness.h"
#include "testkit.h"
#include "work/decode_queue.h"
#include "photo_app_test_access.h"

using namespace harness;
using namespace std::chrono_literals;

namespace {

RgbaImage solid(uint32_t w, uint32_t h) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w) * h * 4, 200);
    return img;
}

// IMG_0000.jpg, IMG_0001.jpg, ...: their path order is their number order.
std::vector<std::string> numbered(size_t n) {
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "IMG_%04zu.jpg", i);
        names.emplace_back(buf);
    }
    return names;
}

size_t count_prefixed(const std::vector<std::string>& names, const std::string& prefix) {
    size_t n = 0;
    for (const auto& s : names) n += s.rfind(prefix, 0) == 0;
    return n;
}

// A decode queue without workers and the channel its results come back on: the test plays the
// workers, taking what was queued and sending the results.
struct PlayedWorkers {
    std::shared_ptr<DecodeQueue> queue = std::make_shared<DecodeQueue>();
    Sender<DecodeResult> results;

    explicit PlayedWorkers(PhotoApp& app) {
        auto [tx, rx] = make_channel<DecodeResult>();
        results = std::move(tx);
        PhotoAppTestAccess::attach_decode_queue(app, queue, std::move(rx));
        PhotoAppTestAccess::refresh_visible(app);  // queues the visible photos
    }
    // Everything queued, in the order one worker takes it.
    std::vector<std::string> take_all() {
        std::vector<std::string> taken;
        while (queue->pending_count() > 0) taken.push_back(*queue->next_request());
        return taken;
    }
    void decode(const std::vector<std::string>& paths) {
        for (const auto& p : paths) results.send(DecodeResult{p, solid(4, 3)});
    }
};

// Summaries read at once on the calling thread, so that nothing but thumbnails is in flight.
Harness quiet_harness() {
    return Harness(
        [](AppServices& s) {
            s.read_exif = [](const std::string&) { return ExifSummary{}; };
            s.load_preview = [](const std::string&) -> Result<RgbaImage> { return solid(6, 4); };
        },
        /*inline_jobs=*/true);
}

// Frames without input for 0.6 s (the selection rests, its preview comes, the summaries that
// arrived are grouped into bursts); the last one's repaint request.
Repaint settle(Harness& h) {
    Repaint r;
    for (int f = 0; f < 12; ++f) {
        h.clock.advance(std::chrono::milliseconds(50));
        r = h.frame();
    }
    return r;
}

}  // namespace

TEST(ThumbnailDrain, AtMost32PerFrame) {
    Harness h;
    const auto paths = h.set_photos(numbered(100), "/f");
    auto [tx, rx] = make_channel<DecodeResult>();
    PhotoAppTestAccess::attach_decode_queue(h.app(), nullptr, std::move(rx));
    for (const auto& p : paths) tx.send(DecodeResult{p, solid(4, 3)});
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
    EXPECT_EQ(h.textures().created[0], paths[0]);  // textures are named by the photo path
}

TEST(ThumbnailDrain, FailuresAreRecordedAndReplacedTexturesReleased) {
    Harness h;
    h.set_photos({"a.jpg", "b.jpg"}, "/f");
    h.deliver_thumbnails({{"/f/a.jpg", make_error("no embedded JPEG preview found")},
                          {"/f/b.jpg", solid(2, 2)},
                          {"/f/b.jpg", solid(2, 2)}});
    EXPECT_EQ(h.app().images().caches().thumb_errors.at("/f/a.jpg"), "no embedded JPEG preview found");
    EXPECT_EQ(h.textures().released, std::vector<std::string>{"/f/b.jpg"});
    EXPECT_EQ(h.textures().live.size(), 1u);
    EXPECT_EQ(h.app().images().caches().thumbs_pending_count, 0u);
}

TEST(ThumbnailWindow, OnlyPhotosNearTheScreenKeepTexturesAndReturningDecodesThemAgain) {
    Harness h = quiet_harness();
    const auto paths = h.set_photos(numbered(2000), "/f");
    PlayedWorkers workers(h.app());
    EXPECT_EQ(h.app().images().caches().thumbs_pending_count, 2000u);
    // The whole folder is decoded (into the disk cache) while the grid shows the top rows.
    workers.decode(workers.take_all());
    size_t frames = 0;
    while (h.app().images().caches().thumb_decoded.size() < paths.size() && frames < 100) {
        h.frame();
        ++frames;
    }
    // 32 textures a frame for the window; the rest, which make no texture, are taken in at once
    // rather than left to pile up in the channel.
    EXPECT_LE(frames, PhotoApp::THUMB_WINDOW / PhotoApp::THUMBS_PER_FRAME + 2);
    EXPECT_EQ(h.app().images().caches().thumbs_pending_count, 0u);
    EXPECT_EQ(h.app().images().caches().thumb_textures.size(), PhotoApp::THUMB_WINDOW);
    EXPECT_EQ(h.textures().live.size(), PhotoApp::THUMB_WINDOW) << "photos far below got no texture";
    EXPECT_TRUE(h.app().images().caches().thumb_textures.count(paths[PhotoApp::THUMB_WINDOW - 1]));
    EXPECT_EQ(settle(h).kind, Repaint::Kind::Idle);

    // Scrolled to the middle: the top's textures are released, and the window's photos are queued
    // again, nearest the screen first; frames keep coming until they are back.
    ImGui::SetScrollY(ImGui::FindWindowByName("##central"), 292.0f * 333);
    EXPECT_EQ(h.frame().kind, Repaint::Kind::Now) << "no input event follows; the loop must not sleep";
    const auto [s, e] = h.app().images().caches().visible_range;
    ASSERT_TRUE(s > 900 && s < 1100) << s;
    const auto [ws, we] = h.app().images().caches().thumb_window_range;
    EXPECT_EQ(we - ws, PhotoApp::THUMB_WINDOW);
    EXPECT_TRUE(ws < s && we > e);
    EXPECT_TRUE(h.app().images().caches().thumb_textures.empty());
    EXPECT_EQ(h.textures().live.size(), h.app().images().preview_textures().size()) << "no thumbnail texture is left";
    EXPECT_EQ(count_prefixed(h.textures().released, "/f/"), PhotoApp::THUMB_WINDOW);
    const auto again = workers.take_all();
    ASSERT_EQ(again.size(), PhotoApp::THUMB_WINDOW);
    EXPECT_EQ(again.front(), paths[s]);
    EXPECT_EQ(h.frame().kind, Repaint::Kind::Now);
    workers.decode(again);
    for (int f = 0; f < 12; ++f) h.frame();
    EXPECT_EQ(h.app().images().caches().thumb_textures.size(), PhotoApp::THUMB_WINDOW);
    for (const auto& [path, t] : h.app().images().caches().thumb_textures) {
        const size_t i = static_cast<size_t>(std::stoul(path.substr(path.size() - 8, 4)));
        EXPECT_TRUE(i >= ws && i < we) << path;
    }
    EXPECT_EQ(settle(h).kind, Repaint::Kind::Idle);
    EXPECT_EQ(h.app().images().caches().thumbs_pending_count, 0u);
}

TEST(ThumbnailWindow, WideningAFilterKeepsFramesComingUntilTheNewThumbnailsArrive) {
    Harness h = quiet_harness();
    const auto paths = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, "/f");
    for (const auto& p : {paths[1], paths[3]}) h.edit_record(p, [](ImageMeta& m) { m.stars = 3; });
    h.app().filters.min_rating_on = true;
    h.app().filters.min_rating = 3;
    h.frame();
    PlayedWorkers workers(h.app());
    workers.decode(workers.take_all());
    ASSERT_EQ(settle(h).kind, Repaint::Kind::Idle);

    // The panel widens the filter; no input event follows.
    h.app().filters.min_rating_on = false;
    h.frame();
    EXPECT_EQ(h.app().images().caches().thumbs_pending_count, 2u);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(h.frame().kind, Repaint::Kind::Now) << "frame " << f;
    const auto queued = workers.take_all();
    EXPECT_EQ(queued, (std::vector<std::string>{paths[0], paths[2]}));
    workers.decode(queued);
    h.frame();
    EXPECT_EQ(h.app().images().caches().thumbs_pending_count, 0u);
    EXPECT_EQ(h.app().images().caches().thumb_textures.size(), 4u);
    EXPECT_EQ(settle(h).kind, Repaint::Kind::Idle);
}

class PreviewCache : public ::testing::Test {
protected:
    // Preview jobs run inline and "decode" to a picture of a size chosen per photo.
    Harness h{[this](AppServices& s) {
                  s.load_preview = [this](const std::string& p) -> Result<RgbaImage> {
                      ++decodes;
                      if (p.find("bad") != std::string::npos) return make_error("broken");
                      return solid(size.first, size.second);
                  };
                  s.read_exif = [](const std::string&) { return ExifSummary{}; };
              },
              /*inline_jobs=*/true};
    std::pair<uint32_t, uint32_t> size{60, 40};
    int decodes = 0;
};

TEST_F(PreviewCache, PreviewsAndThumbnailsTogetherStayWithinTheBudget) {
    const auto paths = h.set_photos(numbered(400), "/f");
    // A screenful of thumbnails, then loupe previews of 2400 × 1600 one after the other while the
    // first one stays on screen.
    std::vector<DecodeResult> thumbs;
    for (const auto& p : paths) thumbs.push_back({p, solid(384, 256)});
    h.deliver_thumbnails(std::move(thumbs));
    for (int f = 0; f < 15; ++f) h.frame();
    ASSERT_EQ(h.app().images().caches().thumb_textures.size(), PhotoApp::THUMB_WINDOW);
    size = {2400, 1600};
    for (size_t i = 0; i < 30; ++i) {
        h.app().images().request_preview(paths[i]);
        h.frame();
        ASSERT_NE(h.app().images().preview_texture_for_drawing(paths[0]), nullptr) << "the photo drawn stays, at " << i;
        EXPECT_LE(h.textures().live_bytes, PhotoApp::TEXTURE_BUDGET_BYTES);
    }
    EXPECT_LE(h.textures().peak_bytes, PhotoApp::TEXTURE_BUDGET_BYTES) << "not even while a texture is created";
    // Every preview evicted was released, and nothing else was.
    const size_t kept = h.app().images().preview_textures().size();
    EXPECT_GE(kept, 5u) << "room for the shown photo and its four neighbours";
    EXPECT_LT(kept, 30u);
    EXPECT_EQ(count_prefixed(h.textures().released, "preview::"), 30 - kept);
    EXPECT_EQ(h.textures().live.size(), PhotoApp::THUMB_WINDOW + kept);
    EXPECT_EQ(h.app().images().preview_textures().bytes() + h.app().images().caches().thumb_bytes, h.textures().live_bytes);
}

TEST_F(PreviewCache, FourthPreviewDropsTheOldestPixelsButKeepsItsTexture) {
    for (const char* p : {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg"}) {
        h.app().images().request_preview(p);
        h.frame();
    }
    EXPECT_EQ(h.app().images().caches().preview_pixels_order, (std::vector<std::string>{"/f/b.jpg", "/f/c.jpg", "/f/d.jpg"}));
    EXPECT_FALSE(h.app().images().caches().preview_pixels.count("/f/a.jpg"));
    EXPECT_TRUE(h.app().images().preview_textures().contains("/f/a.jpg"));
}

TEST_F(PreviewCache, ReducedCopySizes) {
    struct Case {
        uint32_t w, h, sw, sh;
    } cases[] = {{2400, 1600, 400, 266}, {1600, 2400, 266, 400}, {400, 300, 400, 300}, {4000, 1, 400, 1}};
    int n = 0;
    for (const auto& c : cases) {
        size = {c.w, c.h};
        const std::string p = "/f/" + std::to_string(n++) + ".jpg";
        h.app().images().request_preview(p);
        h.frame();
        const auto& small = h.app().images().caches().preview_pixels.at(p).small;
        EXPECT_EQ(small->width, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(small->height, c.sh) << c.w << "x" << c.h;
    }
}

TEST_F(PreviewCache, QuickKeysInTheGridDecodeNothingUntilTheSelectionRests) {
    h.set_photos(numbered(40), "/f");
    h.frame();
    // Twenty → presses 50 ms apart: the selection never rests 150 ms.
    for (int i = 0; i < 20; ++i) {
        h.clock.advance(50ms);
        h.press(keys::RIGHT);
        const Repaint r = h.frame();
        // Without any further input, a frame comes when the rest is over.
        EXPECT_NE(r.kind, Repaint::Kind::Idle);
        if (r.kind == Repaint::Kind::Within) {
            EXPECT_LE(r.within, 150ms);
        }
    }
    EXPECT_EQ(decodes, 0);
    EXPECT_TRUE(h.app().images().caches().preview_pending.empty());
    // The user stops: the photo selected is decoded, once.
    const std::string selected = h.app().nav().visible[*h.app().nav().selection];
    for (int f = 0; f < 20; ++f) {
        h.clock.advance(16ms);
        h.frame();
    }
    EXPECT_EQ(decodes, 1);
    EXPECT_TRUE(h.app().images().preview_textures().contains(selected));
    EXPECT_EQ(h.frame().kind, Repaint::Kind::Idle);
}

TEST_F(PreviewCache, TheLoupeShowsTheThumbnailAtOnceAndPrefetchesOnlyAfterAPause) {
    const auto paths = h.set_photos(numbered(40), "/f");
    std::vector<DecodeResult> thumbs;
    for (const auto& p : paths) thumbs.push_back({p, solid(384, 256)});
    h.deliver_thumbnails(std::move(thumbs));
    h.frame();
    h.app().open_loupe();
    h.frame();
    for (int i = 0; i < 10; ++i) {
        h.clock.advance(40ms);
        h.press(keys::RIGHT);
        // The photo shown is its thumbnail, enlarged into the central area.
        const std::string shown = *h.app().current_photo();
        void* thumb = h.app().images().caches().thumb_textures.at(shown).id;
        bool drawn = false;
        for (const ImDrawCmd& cmd : ImGui::FindWindowByName("##loupe")->DrawList->CmdBuffer)
            drawn |= cmd.TextureId == thumb && cmd.ElemCount > 0;
        EXPECT_TRUE(drawn) << shown;
    }
    EXPECT_EQ(decodes, 0) << "skipping decodes nothing";
    // A pause: the shown photo first, then its neighbours at +1, −1, +2, −2.
    for (int f = 0; f < 12; ++f) {
        h.clock.advance(16ms);
        h.frame();
    }
    EXPECT_EQ(decodes, 5);
    const size_t at = *h.app().nav().selection;
    for (size_t i : {at - 2, at - 1, at, at + 1, at + 2}) EXPECT_TRUE(h.app().images().preview_textures().contains(paths[i]));
    // The preview replaces the thumbnail.
    h.frame();
    const Texture* preview = h.app().images().preview_textures().peek(paths[at]);
    ASSERT_NE(preview, nullptr);
    bool preview_drawn = false;
    for (const ImDrawCmd& cmd : ImGui::FindWindowByName("##loupe")->DrawList->CmdBuffer)
        preview_drawn |= cmd.TextureId == preview->id && cmd.ElemCount > 0;
    EXPECT_TRUE(preview_drawn);
}

TEST(PreviewFailure, ACorruptPhotoSelectedForThreeSecondsIsDecodedAtMostTwiceWithoutBusyFrames) {
    testkit::TempDir dir;
    testkit::write_file(dir / "broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3});
    std::atomic<int> decodes{0};
    Harness h(
        [&](AppServices& s) {
            s.load_preview = [&](const std::string& p) {
                ++decodes;
                return decoder::load_preview(p);
            };
            s.read_exif = [](const std::string&) { return ExifSummary{}; };
        },
        /*inline_jobs=*/true);
    PhotoAppTestAccess::show_photos(h.app(), {(dir / "broken.jpg").string()});
    size_t busy = 0;
    for (auto t = 0ms; t < 3000ms; t += 16ms) {
        h.clock.advance(16ms);
        const bool now = h.frame().kind == Repaint::Kind::Now;
        // Only the first attempt, not yet known to fail, asks for immediate frames.
        if (t > 400ms) busy += now;
    }
    EXPECT_EQ(decodes.load(), 2) << "once when it rested, once 2 s later";
    EXPECT_EQ(busy, 0u);
    EXPECT_FALSE(h.app().images().preview_textures().contains((dir / "broken.jpg").string()));
}

TEST(StaleResults, PreviewsAndSummariesOfTheFolderLeftAreDropped) {
    // Jobs wait until the test runs them, as a busy pool would.
    std::vector<std::function<void()>> jobs;
    Harness h([&](AppServices& s) {
        s.run_in_pool = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
        s.load_preview = [](const std::string&) -> Result<RgbaImage> { return solid(60, 40); };
        s.read_exif = [](const std::string&) {
            ExifSummary e;
            e.camera = "old folder";
            return e;
        };
    });
    h.set_photos({"a.jpg"}, "/f");
    h.app().images().request_preview("/f/a.jpg");
    h.app().request_exif("/f/a.jpg");
    // The same folder opened again (its photos may have changed): the same paths, asked again.
    h.set_photos({"a.jpg"}, "/f");
    h.app().request_exif("/f/a.jpg");
    ASSERT_EQ(jobs.size(), 3u);
    jobs[0]();
    jobs[1]();
    for (int f = 0; f < 3; ++f) h.frame();
    EXPECT_FALSE(h.app().images().preview_textures().contains("/f/a.jpg"));
    EXPECT_EQ(count_prefixed(h.textures().created, "preview::"), 0u);
    EXPECT_FALSE(h.app().exif().summaries.count("/f/a.jpg"));
    EXPECT_TRUE(h.app().exif().pending.count("/f/a.jpg")) << "the new folder's own read is still awaited";
    jobs[2]();
    h.frame();
    EXPECT_TRUE(h.app().exif().summaries.count("/f/a.jpg"));
}
