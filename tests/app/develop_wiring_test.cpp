// Develop renders in the application: the quick render at once, the full one after the values have
// been still and no slider is held (with the repaint that shows it), failures, the bounds on
// render textures, adjusted grid thumbnails, the analyses of arriving
// previews, and slider edits reaching the XMP sidecar.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "app/develop/shown_picture.h"
#include "app/panels/details_sections.h"
#include "app/ui/draw.h"
#include "app/ui/texts.h"
#include "develop/render_names.h"
#include "harness.h"
#include "testkit.h"
#include "xmp/xmp_catalog.h"
#include "photo_app_test_access.h"

using namespace harness;
using namespace std::chrono_literals;

namespace {

// A picture with some variety, so that renders and analyses have something to work on.
RgbaImage gradient(uint32_t w, uint32_t h) {
    RgbaImage img = picture(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &img.pixels[(size_t{y} * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1u, w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1u, h - 1));
            p[2] = 90;
            p[3] = 255;
        }
    return img;
}

size_t live_with_prefix(const RecordingTextures& t, const std::string& prefix) {
    size_t n = 0;
    for (const auto& [id, name] : t.live) n += name.rfind(prefix, 0) == 0;
    return n;
}

bool created(const RecordingTextures& t, const std::string& name) {
    return std::find(t.created.begin(), t.created.end(), name) != t.created.end();
}

AdjustParams exposure(float ev) {
    AdjustParams v;
    v.brightness = ev;
    return v;
}

// Jobs run inline; previews and thumbnails "decode" to a small gradient, or fail while `failing`.
struct DevelopFixture {
    std::shared_ptr<std::atomic<bool>> failing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> preview_loads = std::make_shared<std::atomic<int>>(0);
    Harness h{[this](AppServices& s) {
                  s.load_preview = [fail = failing, loads = preview_loads](const std::string&) -> Result<RgbaImage> {
                      ++*loads;
                      if (*fail) return make_error("broken");
                      return gradient(48, 32);
                  };
                  s.load_thumbnail = [fail = failing](const std::string&) -> Result<RgbaImage> {
                      if (*fail) return make_error("broken");
                      return gradient(24, 16);
                  };
                  s.read_exif = [](const std::string&) { return ExifSummary{}; };
              },
              /*inline_jobs=*/true};
    std::vector<std::string> photos;

    explicit DevelopFixture(size_t count = 1) {
        std::vector<std::string> names;
        for (size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%zu.jpg", 1000 + i);
            names.emplace_back(name);
        }
        photos = h.set_photos(names);
    }
    // The loupe on photo `i`, its preview arrived.
    void loupe_on(size_t i) {
        h.app().select(i);
        h.app().set_view(ViewMode::Loupe);
        h.frame();  // shows the photo: its preview is asked for once it has rested
        h.clock.advance(PhotoApp::PREVIEW_REST);
        h.frame();  // asks for the preview (the job runs at once)
        h.frame();  // takes it in
    }
    std::string full_name(size_t i, const AdjustParams& v) const { return full_render_name(photos[i], v); }
};

}  // namespace

TEST(DevelopRenders, QuickAtOnceFullFortyMillisecondsAfterTheLastEditWithARepaintWhenDue) {
    DevelopFixture f;
    f.loupe_on(0);
    const AdjustParams v = exposure(0.5f);
    f.h.app().set_adjustments(f.photos[0], v);

    f.h.frame();  // the quick render, and the edited histogram asked for
    Repaint r = f.h.frame();  // the histogram taken in
    EXPECT_TRUE(created(f.h.textures(), quick_render_name(f.photos[0], v)));
    EXPECT_FALSE(f.h.app().develop().scheduler().render_in_flight());
    // Nothing else to wait for: the frame loop is asked to come back when the render falls due
    // (strictly more than 40 ms after the edit).
    ASSERT_EQ(r.kind, Repaint::Kind::Within);
    EXPECT_EQ(r.within, 41ms);

    f.h.clock.advance(40ms);
    r = f.h.frame();
    EXPECT_FALSE(f.h.app().develop().scheduler().render_in_flight()) << "exactly 40 ms does not count";
    EXPECT_EQ(r.kind, Repaint::Kind::Within);

    f.h.clock.advance(1ms);
    r = f.h.frame();
    EXPECT_TRUE(f.h.app().develop().scheduler().render_in_flight());
    EXPECT_EQ(r.kind, Repaint::Kind::Now) << "a render in flight is waited for";
    r = f.h.frame();
    EXPECT_FALSE(f.h.app().develop().scheduler().render_in_flight());
    ASSERT_EQ(f.h.app().develop().state().full_renders.count(f.photos[0]), 1u);
    EXPECT_EQ(f.h.app().develop().state().full_renders.at(f.photos[0]).texture.name, f.full_name(0, v));
    EXPECT_EQ(r.kind, Repaint::Kind::Idle);

    // The same values again: nothing more is rendered.
    const size_t made = f.h.textures().created.size();
    f.h.clock.advance(100ms);
    f.h.frame();
    EXPECT_EQ(f.h.textures().created.size(), made);
}

TEST(DevelopRenders, HeldSliderMakesQuickRendersOnlyUntilReleased) {
    DevelopFixture f;
    f.loupe_on(0);
    for (const char* id : {ui::SECTION_ID_HISTOGRAM, ui::SECTION_ID_AI})
        f.h.app().view.collapsed_sections[id] = true;
    f.h.frame();
    f.h.frame();
    const auto* label = ui::text_log().find(txt::SLIDER_LABELS[0]);
    ASSERT_NE(label, nullptr);
    const float x0 = label->min.x + ui::SLIDER_LABEL_WIDTH, y = (label->min.y + label->max.y) / 2;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x0 + 100, y);
    f.h.frame();
    io.MouseDown[0] = true;
    size_t quick = 0;
    for (int i = 0; i < 6; ++i) {
        io.MousePos.x += 7;
        f.h.clock.advance(100ms);
        f.h.frame();
        EXPECT_FALSE(f.h.app().develop().scheduler().render_in_flight()) << "no full render while held";
        for (const auto& n : f.h.textures().created) quick += n.rfind("manual::lo::", 0) == 0;
    }
    EXPECT_GE(quick, 6u) << "a quick render for every new value";
    EXPECT_EQ(live_with_prefix(f.h.textures(), "manual::lo::"), 1u);
    io.MouseDown[0] = false;
    f.h.frame();
    EXPECT_FALSE(f.h.app().develop().scheduler().render_in_flight()) << "the values were still changing just now";
    f.h.clock.advance(41ms);
    f.h.frame();
    EXPECT_TRUE(f.h.app().develop().scheduler().render_in_flight());
    f.h.frame();
    EXPECT_EQ(live_with_prefix(f.h.textures(), "manual::hi::"), 1u);
}

TEST(DevelopRenders, FailedFullRenderClearsItsFlagAndIsNotAskedAgainUntilTheValuesChange) {
    DevelopFixture f;
    *f.failing = true;  // no preview, so the job loads one itself, and fails
    f.h.app().set_view(ViewMode::Loupe);
    f.h.app().set_adjustments(f.photos[0], exposure(0.3f));
    f.h.clock.advance(50ms);
    f.h.frame();
    ASSERT_TRUE(f.h.app().develop().scheduler().render_in_flight());
    for (int i = 0; i < 5; ++i) {
        f.h.clock.advance(50ms);
        f.h.frame();
        EXPECT_FALSE(f.h.app().develop().scheduler().render_in_flight()) << "frame " << i;
    }
    EXPECT_EQ(live_with_prefix(f.h.textures(), "manual::hi::"), 0u);

    f.h.app().set_adjustments(f.photos[0], exposure(0.4f));
    f.h.clock.advance(50ms);
    f.h.frame();
    EXPECT_TRUE(f.h.app().develop().scheduler().render_in_flight()) << "new values are tried";
}

TEST(DevelopRenders, RenderTexturesStayBoundedOverAHundredAdjustedPhotos) {
    DevelopFixture f(100);
    for (size_t i = 0; i < 100; ++i) f.h.app().set_adjustments(f.photos[i], exposure(0.01f * static_cast<float>(i + 1)));
    for (size_t i = 0; i < 100; ++i) {
        f.loupe_on(i);
        f.h.clock.advance(41ms);
        f.h.frame();  // submits the full render
        f.h.frame();  // takes it in
        ASSERT_EQ(f.h.app().develop().state().full_renders.count(f.photos[i]), 1u) << i;
    }
    EXPECT_EQ(live_with_prefix(f.h.textures(), "manual::hi::"), FULL_RENDERS_KEPT);
    EXPECT_EQ(live_with_prefix(f.h.textures(), "manual::lo::"), QUICK_RENDERS_KEPT);
    EXPECT_EQ(f.h.app().develop().state().full_renders.size(), FULL_RENDERS_KEPT);
    EXPECT_EQ(f.h.app().develop().state().quick_renders.size(), QUICK_RENDERS_KEPT);
    // The most recent ones are those kept.
    EXPECT_EQ(f.h.app().develop().state().full_renders.count(f.photos[99]), 1u);
    EXPECT_EQ(f.h.app().develop().state().full_renders.count(f.photos[91]), 0u);

    // Another folder: every render texture goes.
    f.h.set_photos({"other.jpg"});
    EXPECT_EQ(live_with_prefix(f.h.textures(), "manual::"), 0u);
    EXPECT_TRUE(f.h.app().develop().state().quick_renders.empty());
    EXPECT_TRUE(f.h.app().develop().state().analyses.empty());
}

TEST(DevelopRenders, ArrivingPreviewsAreAnalysed) {
    DevelopFixture f;
    f.loupe_on(0);
    const auto& a = f.h.app().develop().state().analyses;
    ASSERT_EQ(a.count(f.photos[0]), 1u);
    const PreviewAnalyses& got = a.at(f.photos[0]);
    const RgbaImage preview = gradient(48, 32);
    EXPECT_EQ(got.histogram, compute_histogram(preview));
    EXPECT_EQ(got.blur, compute_blur_map(preview));
    EXPECT_EQ(got.clips, compute_clip_maps(preview));
    f.h.frame();
    // Under the plot: the channel means, not the dashes shown without a histogram.
    EXPECT_TRUE(f.h.drew(ui::channel_mean_text("R", &got.histogram, HistogramChannel::Red)));
    EXPECT_FALSE(f.h.drew("R —"));
}

TEST(DevelopRenders, GridCardsShowAdjustedThumbnails) {
    DevelopFixture f;
    f.h.deliver_thumbnails({DecodeResult{f.photos[0], gradient(24, 16)}});
    const Texture plain = f.h.app().images().caches().thumb_textures.at(f.photos[0]);
    auto drawn_in_grid = [&](void* id) {
        const ImGuiWindow* w = ImGui::FindWindowByName("##central");
        for (const ImDrawCmd& cmd : w->DrawList->CmdBuffer)
            if (cmd.TextureId == id && cmd.ElemCount) return true;
        return false;
    };
    f.h.frame();
    EXPECT_TRUE(drawn_in_grid(plain.id));

    f.h.app().set_adjustments(f.photos[0], exposure(1.0f));
    f.h.frame();  // the plain thumbnail meanwhile; the render is asked for
    EXPECT_TRUE(drawn_in_grid(plain.id));
    f.h.frame();  // the render arrives
    f.h.frame();
    ASSERT_EQ(f.h.app().develop().state().grid_renders.count(f.photos[0]), 1u);
    const Texture adjusted = f.h.app().develop().state().grid_renders.at(f.photos[0]).texture;
    EXPECT_TRUE(drawn_in_grid(adjusted.id));
    EXPECT_FALSE(drawn_in_grid(plain.id));

    // Back to no adjustment: the plain thumbnail again.
    f.h.app().set_adjustments(f.photos[0], AdjustParams{});
    f.h.frame();
    EXPECT_TRUE(drawn_in_grid(plain.id));
}

TEST(DevelopRenders, FailedThumbnailRenderIsNotAskedAgainForTheSameValues) {
    DevelopFixture f;
    f.h.deliver_thumbnails({DecodeResult{f.photos[0], gradient(24, 16)}});
    *f.failing = true;
    f.h.app().set_adjustments(f.photos[0], exposure(1.0f));
    for (int i = 0; i < 4; ++i) f.h.frame();
    EXPECT_TRUE(f.h.app().develop().state().grid_pending.empty());
    EXPECT_EQ(f.h.app().develop().state().grid_failed.count(f.photos[0]), 1u);
    EXPECT_NE(f.h.frame().kind, Repaint::Kind::Now) << "nothing is waited for";
}

TEST(DevelopSaving, SliderEditsReachTheXmpSidecarOnceNoSliderIsHeld) {
    testkit::TempDir dir;
    const std::string photo = (dir / "a.jpg").string();
    testkit::write_text(photo, "not really a photo");
    Harness h([](AppServices& s) { s.read_exif = [](const std::string&) { return ExifSummary{}; }; });
    PhotoAppTestAccess::show_photos(h.app(), {photo}, {}, dir.path().string(), /*saves=*/true);
    for (const char* id : {ui::SECTION_ID_HISTOGRAM, ui::SECTION_ID_AI})
        h.app().view.collapsed_sections[id] = true;
    h.frame();
    h.frame();
    const auto* label = ui::text_log().find(txt::SLIDER_LABELS[0]);
    ASSERT_NE(label, nullptr);
    const float x0 = label->min.x + ui::SLIDER_LABEL_WIDTH, y = (label->min.y + label->max.y) / 2;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x0 + 5, y);
    h.frame();
    const uint64_t covers_before = h.app().save_status().covers;
    io.MouseDown[0] = true;
    h.frame();
    for (int i = 0; i < 3; ++i) {
        io.MousePos.x += 10;
        h.clock.advance(1s);
        h.frame();
    }
    const std::string sidecar = xmp_sidecar_path(photo);
    EXPECT_FALSE(std::filesystem::exists(sidecar)) << "nothing is written while the slider is held";
    EXPECT_EQ(h.app().save_status().covers, covers_before) << "nothing was handed over while the slider is held";
    io.MouseDown[0] = false;
    Repaint r = h.frame();
    EXPECT_NE(r.kind, Repaint::Kind::Idle) << "the hand-over to the writer is still to come";
    // Without any further input: the frame the loop asks for hands the edit over, and the writer
    // thread writes it on its own.
    for (int i = 0; i < 10 && r.kind != Repaint::Kind::Idle; ++i) {
        if (r.kind == Repaint::Kind::Within) h.clock.advance(r.within);
        r = h.frame();
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(sidecar) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(sidecar));
    const AdjustParams saved = h.app().adjustments_of(photo);
    EXPECT_LT(saved.brightness, 0.0f);
    EXPECT_NE(testkit::read_text(sidecar).find("crs:Exposure2012"), std::string::npos);
}

TEST(DevelopRenders, InspectorShowsTheAdjustedPreviewInGridMode) {
    DevelopFixture f;
    f.h.frame();  // the grid shows the selected photo
    f.h.clock.advance(PhotoApp::PREVIEW_REST);
    f.h.frame();  // it has rested: its preview is asked for
    f.h.frame();  // it arrives
    const AdjustParams v = exposure(-0.5f);
    f.h.app().set_adjustments(f.photos[0], v);
    f.h.frame();
    const auto quick = f.h.app().develop().state().quick_renders.find(f.photos[0]);
    ASSERT_NE(quick, f.h.app().develop().state().quick_renders.end());
    EXPECT_EQ(quick->second.texture.name, quick_render_name(f.photos[0], v));
    const ImGuiWindow* w = ImGui::FindWindowByName("##inspector");
    bool drawn = false;
    for (const ImDrawCmd& cmd : w->DrawList->CmdBuffer) drawn = drawn || (cmd.TextureId == quick->second.texture.id && cmd.ElemCount);
    EXPECT_TRUE(drawn);
    // Rebuilt only when the values change.
    const size_t made = f.h.textures().created.size();
    f.h.frame();
    EXPECT_EQ(f.h.textures().created.size(), made);
}

// The inspector's adjusted picture needs the photo's preview: it asks for it at once, without the
// rest the grid's own request waits for, and shows the thumbnail meanwhile.
TEST(DevelopRenders, InspectorAsksForTheAdjustedPhotosPreviewAtOnce) {
    DevelopFixture f;
    f.h.frame();  // the grid shows the selected photo; it has not rested yet
    EXPECT_EQ(*f.preview_loads, 0);
    f.h.app().set_adjustments(f.photos[0], exposure(0.5f));
    f.h.frame();
    EXPECT_EQ(*f.preview_loads, 1) << "asked for by the inspector, before the rest";
    f.h.frame();  // the preview arrives: the quick render follows
    EXPECT_EQ(f.h.app().develop().state().quick_renders.count(f.photos[0]), 1u);
    EXPECT_EQ(*f.preview_loads, 1) << "not asked again once held";
}

// Each view's order, for one photo with its thumbnail, its preview and its renders there: the
// loupe and the comparison show the render, the filmstrip the adjusted thumbnail (never the
// preview), and without adjustments the loupe and the comparison the preview, the filmstrip the
// plain thumbnail.
TEST(DevelopRenders, ShownPictureFollowsEachViewsOrder) {
    DevelopFixture f;
    f.h.deliver_thumbnails({DecodeResult{f.photos[0], gradient(24, 16)}});
    f.loupe_on(0);
    const std::string& photo = f.photos[0];
    const Texture thumb = f.h.app().images().caches().thumb_textures.at(photo);
    const Texture* preview = f.h.app().images().preview_texture_for_drawing(photo);
    ASSERT_NE(preview, nullptr);
    const Texture preview_texture = *preview;
    auto shown = [&](PictureUse use) { return shown_picture(f.h.app(), photo, use); };

    struct Case {
        PictureUse use;
        Texture expected;
        bool preview;
    };
    for (const Case& c : {Case{PictureUse::loupe, preview_texture, true},
                          Case{PictureUse::comparison, preview_texture, true},
                          Case{PictureUse::filmstrip, thumb, false}}) {
        const ShownPicture got = shown(c.use);
        ASSERT_NE(got.texture, nullptr) << static_cast<int>(c.use);
        EXPECT_EQ(got.texture->id, c.expected.id) << static_cast<int>(c.use);
        EXPECT_EQ(got.preview, c.preview) << static_cast<int>(c.use);
        EXPECT_FALSE(got.rendered) << static_cast<int>(c.use);
    }

    f.h.app().set_adjustments(photo, exposure(0.5f));
    EXPECT_EQ(shown(PictureUse::filmstrip).texture->id, thumb.id) << "while its adjusted thumbnail is made";
    // The quick render and the adjusted thumbnail arrive.
    ASSERT_TRUE(f.h.run_until([&] {
        const DevelopState& d = f.h.app().develop().state();
        return d.quick_renders.count(photo) && d.grid_renders.count(photo);
    }));
    const ShownPicture loupe = shown(PictureUse::loupe);
    ASSERT_NE(loupe.texture, nullptr);
    EXPECT_TRUE(loupe.rendered);
    EXPECT_NE(loupe.texture->id, preview_texture.id);
    EXPECT_EQ(shown(PictureUse::comparison).texture->id, loupe.texture->id) << "the same render as the loupe";
    ASSERT_EQ(f.h.app().develop().state().grid_renders.count(photo), 1u);
    const ShownPicture strip = shown(PictureUse::filmstrip);
    ASSERT_NE(strip.texture, nullptr);
    EXPECT_EQ(strip.texture->id, f.h.app().develop().state().grid_renders.at(photo).texture.id);
    EXPECT_FALSE(strip.preview);
}

// One slider edit is one change: counted when it is made, and not again when it is handed to the
// writer once no slider is held.
TEST(DevelopSaving, ASliderEditCountsOnceInTheGeneration) {
    DevelopFixture f;
    f.h.frame();
    const uint64_t before = f.h.app().edits().generation;
    f.h.app().set_adjustments(f.photos[0], exposure(0.3f));
    EXPECT_EQ(f.h.app().edits().generation, before + 1);
    for (int i = 0; i < 3; ++i) f.h.frame();  // handed over at the next frame's start
    EXPECT_FALSE(f.h.app().develop().state().edits_unsaved);
    EXPECT_EQ(f.h.app().edits().generation, before + 1);
    f.h.app().set_adjustments(f.photos[0], AdjustParams{});
    f.h.frame();
    EXPECT_EQ(f.h.app().edits().generation, before + 2);
}

// Full-size renders count against the one texture budget with the previews: stepping through
// adjusted photos with 2400 × 1600 previews, the render textures never pass their share and all
// textures together never pass the budget, not even while a new one is made.
TEST(DevelopRenders, LargeRendersStayWithinTheTextureBudget) {
    Harness h(
        [](AppServices& s) {
            s.load_preview = [](const std::string&) -> Result<RgbaImage> { return picture(2400, 1600); };
            s.read_exif = [](const std::string&) { return ExifSummary{}; };
        },
        /*inline_jobs=*/true);
    std::vector<std::string> names;
    for (int i = 0; i < 7; ++i) names.push_back("big" + std::to_string(i) + ".jpg");
    const auto photos = h.set_photos(names);
    h.app().set_view(ViewMode::Loupe);
    const size_t one_render = size_t{2400} * 1600 * 4;
    for (size_t i = 0; i < photos.size(); ++i) {
        h.app().select(i);
        h.app().set_adjustments(photos[i], exposure(0.3f));
        h.frame();
        h.clock.advance(PhotoApp::PREVIEW_REST);
        h.frame();  // the preview is asked for
        h.frame();  // and taken in
        h.clock.advance(41ms);
        h.frame();  // the full render falls due
        h.frame();  // and is taken in
        ASSERT_EQ(h.app().develop().state().full_renders.count(photos[i]), 1u) << i;
        EXPECT_LE(h.app().develop().state().full_renders.size() * one_render, DevelopRenders::RENDER_TEXTURE_BYTES) << i;
        EXPECT_LE(h.textures().live_bytes, PhotoApp::TEXTURE_BUDGET_BYTES) << i;
    }
    EXPECT_LT(h.app().develop().state().full_renders.size(), photos.size()) << "the oldest full renders were let go";
    EXPECT_LE(h.textures().peak_bytes, PhotoApp::TEXTURE_BUDGET_BYTES);
}

// Develop values beyond the sliders' ranges in another program's sidecar: the fields show them
// clamped, opening the folder and rating another photo leave the sidecar as it is, and the first
// change of that photo writes the clamped values.
TEST(DevelopSaving, OutOfRangeSidecarValuesAreShownClampedAndWrittenOnlyOnceThePhotoChanges) {
    testkit::TempDir dir;
    const std::string a = (dir / "a.jpg").string(), b = (dir / "b.jpg").string();
    testkit::write_text(a, "not really a photo");
    testkit::write_text(b, "not really a photo");
    const std::string foreign =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/' "
        "xmlns:my='urn:my' xmp:Rating='2' crs:Exposure2012='+99' crs:Contrast2012='-1e30' "
        "crs:Shadows2012='1e38' my:Keep='garder'/></rdf:RDF></x:xmpmeta>\n";
    const std::string sidecar = xmp_sidecar_path(a);
    testkit::write_text(sidecar, foreign);
    Harness h([](AppServices& s) { s.read_exif = [](const std::string&) { return ExifSummary{}; }; });
    h.app().open_folder(dir.path().string());
    ASSERT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
    for (const char* id : {ui::SECTION_ID_HISTOGRAM, ui::SECTION_ID_AI})
        h.app().view.collapsed_sections[id] = true;
    ASSERT_EQ(h.app().nav().visible.size(), 2u);
    h.app().select(0);
    h.frame();
    h.frame();
    const AdjustParams read = h.app().adjustments_of(a);
    EXPECT_EQ(read.brightness, 1.0f);
    EXPECT_EQ(read.contrast, -100.0f);
    EXPECT_EQ(read.shadows, 100.0f);
    EXPECT_TRUE(h.drew("+1.00"));
    EXPECT_TRUE(h.drew("-100"));
    EXPECT_TRUE(h.drew("+100"));
    for (const std::string& t : h.texts()) EXPECT_EQ(t.find("0000000"), std::string::npos) << t;

    // Another photo is rated and everything is written: this sidecar stays as it was.
    h.edit_record(b, [](ImageMeta& m) { m.stars = 3; });
    h.frame();
    ASSERT_TRUE(h.app().flush_sidecars());
    EXPECT_TRUE(std::filesystem::exists(xmp_sidecar_path(b)));
    EXPECT_EQ(testkit::read_text(sidecar), foreign);

    // Its own photo changes: now the clamped values are written, the other program's property kept.
    h.edit_record(a, [](ImageMeta& m) { m.stars = 4; });
    h.frame();
    ASSERT_TRUE(h.app().flush_sidecars());
    const std::string after = testkit::read_text(sidecar);
    EXPECT_NE(after.find("Exposure2012=\"+1.00\""), std::string::npos) << after;
    EXPECT_NE(after.find("Contrast2012=\"-100\""), std::string::npos) << after;
    EXPECT_NE(after.find("Shadows2012=\"+100\""), std::string::npos) << after;
    EXPECT_NE(after.find("garder"), std::string::npos) << after;
}
