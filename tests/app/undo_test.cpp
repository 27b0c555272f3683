// Undo and redo in the window: every kind of decision put back and made again, on disk after each
// (the folder sidecar and the XMP sidecars), one step per batch and per slider drag, redo ended by
// a new decision, and an undone photo shown and selected although the filters hide it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/develop/settings_clipboard.h"
#include "app/panels/details_sections.h"
#include "app/ui/draw.h"
#include "app/ui/texts.h"
#include "catalog/sidecar_store.h"
#include "disk_folder.h"
#include "harness.h"
#include "key_chords.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

const KeyPress CTRL_Z{keys::Z, false, true};
const KeyPress CTRL_SHIFT_Z{keys::Z, true, true};

const KeyPress CTRL_Y{keys::Y, false, true};

// Everything the disk says about the folder's photos: the folder sidecar's records (records with
// nothing in them count as none) and each photo's XMP values (no sidecar counts as no values).
struct OnDisk {
    std::map<std::string, ImageMeta> records;
    std::vector<XmpValues> xmp;
    bool operator==(const OnDisk&) const = default;
};

OnDisk on_disk(DiskFolder& f) {
    OnDisk d;
    for (const std::string& p : f.paths) d.xmp.push_back(f.sidecar_of(p).value_or(XmpValues{}));
    for (auto& [name, meta] : load_sidecar(f.dir.path()).entries)
        if (!meta.is_empty()) d.records.emplace(name, meta);
    return d;
}

// What the window holds: the records (empty ones aside), develop values and crops.
struct InMemory {
    std::map<std::string, ImageMeta> records;
    std::map<std::string, AdjustParams> adjust;
    std::map<std::string, CropRect> crops;
    bool operator==(const InMemory&) const = default;
};

InMemory in_memory(const PhotoApp& app) {
    InMemory m;
    for (const auto& [p, r] : app.edits().metas)
        if (!r.is_empty()) m.records.emplace(p, r);
    for (const auto& [p, a] : app.edits().adjustments) m.adjust.emplace(p, a);
    for (const auto& [p, c] : app.edits().crops) m.crops.emplace(p, c);
    return m;
}

AdjustParams exposure(float ev) {
    AdjustParams v;
    v.brightness = ev;
    return v;
}

}  // namespace

TEST(Undo, EveryKindOfDecisionIsUndoneAndRedoneOnDisk) {
    IptcData form;
    form.creator = "Anne Martin";
    form.keywords = {"mer"};
    struct Case {
        const char* what;
        std::function<void(DiskFolder&)> setup;   // decided before, stays
        std::function<void(DiskFolder&)> decide;  // one step
        std::string note;                         // the status line after the undo
    };
    const auto key = [](int k, bool shift = false) { return [=](DiskFolder& f) { f.h.press(k, shift); }; };
    const Case cases[] = {
        {"stars", nullptr, key(keys::DIGIT_0 + 3), "Annulé : 3★ sur a.jpg"},
        {"stars over stars", key(keys::DIGIT_0 + 2), key(keys::DIGIT_0 + 5), "Annulé : 5★ sur a.jpg"},
        {"label", nullptr, key(keys::DIGIT_0 + 2, true), "Annulé : Étiquette Jaune sur a.jpg"},
        {"reject", nullptr, key(keys::X), "Annulé : Rejet sur a.jpg"},
        {"tag", key(keys::DIGIT_0 + 1), key(keys::T), "Annulé : Tag sur a.jpg"},
        {"the IPTC form on two photos", nullptr,
         [&](DiskFolder& f) { f.h.app().apply_iptc({f.paths[0], f.paths[2]}, form); }, "Annulé : IPTC sur 2 photos"},
        {"develop values", [](DiskFolder& f) { f.h.app().set_adjustments(f.paths[0], exposure(0.25f)); },
         [](DiskFolder& f) { f.h.app().set_adjustments(f.paths[0], exposure(-0.5f)); }, "Annulé : Réglages sur a.jpg"},
        {"a crop", nullptr, [](DiskFolder& f) { f.h.app().set_crop(f.paths[0], CropRect{0.1f, 0.2f, 0.8f, 0.9f}); },
         "Annulé : Recadrage sur a.jpg"},
        {"settings pasted on three photos, crop included",
         [](DiskFolder& f) {
             f.h.app().set_adjustments(f.paths[0], exposure(0.4f));
             f.h.app().set_crop(f.paths[0], CropRect{0, 0, 0.5f, 0.5f});
             f.h.app().inspector.settings.include_crop = true;
             ASSERT_TRUE(copy_settings(f.h.app()));
         },
         [](DiskFolder& f) { paste_settings(f.h.app(), {f.paths[1], f.paths[2], f.paths[3]}); },
         "Annulé : Réglages collés sur 3 photos"},
        {"a result applied as a record", nullptr,
         [](DiskFolder& f) {
             ImageMeta m;
             m.stars = 4;
             m.ai_description = "Un phare";
             f.h.app().set_record(f.paths[1], m);
         },
         "Annulé : Décision sur b.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskFolder f({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        if (c.setup) c.setup(f);
        f.h.frame();
        const OnDisk disk_before = on_disk(f);
        const InMemory memory_before = in_memory(f.h.app());
        c.decide(f);
        f.h.frame();
        const OnDisk disk_after = on_disk(f);
        const InMemory memory_after = in_memory(f.h.app());
        ASSERT_FALSE(disk_after == disk_before) << "the decision reached the disk";

        keys_down(f.h, {CTRL_Z});
        EXPECT_EQ(f.h.app().history_note(), c.note);
        EXPECT_TRUE(in_memory(f.h.app()) == memory_before);
        EXPECT_TRUE(on_disk(f) == disk_before);

        keys_down(f.h, {CTRL_SHIFT_Z});
        EXPECT_EQ(f.h.app().history_note().rfind(std::string(txt::REDONE), 0), 0u) << f.h.app().history_note();
        EXPECT_TRUE(in_memory(f.h.app()) == memory_after);
        EXPECT_TRUE(on_disk(f) == disk_after);

        // Ctrl+Y redoes too: undone once more, then redone with it.
        keys_down(f.h, {CTRL_Z});
        keys_down(f.h, {CTRL_Y});
        EXPECT_TRUE(on_disk(f) == disk_after);
    }
}

TEST(Undo, ANewDecisionEndsRedoAndUndoGoesBackStepByStep) {
    DiskFolder f({"a.jpg", "b.jpg"});
    f.h.press(keys::DIGIT_0 + 3);
    f.h.press(keys::X);
    keys_down(f.h, {CTRL_Z, CTRL_Z});
    EXPECT_EQ(f.h.app().edits().metas.at(f.paths[0]).stars, 0);
    keys_down(f.h, {CTRL_SHIFT_Z});  // the rating is back, the reject still undone
    f.h.press(keys::T);         // a new decision: the reject can no longer be redone
    keys_down(f.h, {CTRL_SHIFT_Z});
    EXPECT_EQ(f.h.app().history_note(), std::string(txt::NOTHING_TO_REDO));
    const auto disk = f.sidecar_of(f.paths[0]);
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->rating, 3);
    EXPECT_TRUE(disk->tagged);
    EXPECT_FALSE(f.h.app().edits().metas.at(f.paths[0]).reject);
    keys_down(f.h, {CTRL_Z, CTRL_Z, CTRL_Z});
    EXPECT_TRUE(in_memory(f.h.app()).records.empty());
    EXPECT_EQ(f.h.app().history_note(), std::string(txt::NOTHING_TO_UNDO));
}

TEST(Undo, AnUndonePhotoIsSelectedAndShownWhateverTheFiltersSay) {
    struct Case {
        const char* what;
        std::function<void(ImageMeta&)> passes;   // given to a and d, so that they pass the filter
        std::function<void(Harness&)> decide;     // on b, selected
        std::function<void(FilterSettings&)> filter;
        std::vector<KeyPress> keys;               // after which b is hidden by the filter
        std::function<void(ImageMeta&)> fails = [](ImageMeta&) {};  // given to c
    };
    const Case cases[] = {
        {"a reject undone while only rejects show", [](ImageMeta& m) { m.reject = true; },
         [](Harness& h) { h.press(keys::X); }, [](FilterSettings& f) { f.reject_mode = RejectMode::OnlyRejected; },
         {CTRL_Z}},
        {"stars undone below the minimum rating", [](ImageMeta& m) { m.stars = 4; },
         [](Harness& h) { h.press(keys::DIGIT_0 + 5); },
         [](FilterSettings& f) {
             f.min_rating_on = true;
             f.min_rating = 4;
         },
         {CTRL_Z}},
        {"a tag undone while only tagged photos show", [](ImageMeta& m) { m.tagged = true; },
         [](Harness& h) { h.press(keys::T); }, [](FilterSettings& f) { f.tagged_only = true; }, {CTRL_Z}},
        {"a reject redone while rejects are hidden", [](ImageMeta&) {}, [](Harness& h) { h.press(keys::X); },
         [](FilterSettings& f) { f.reject_mode = RejectMode::HideRejected; }, {CTRL_Z, CTRL_Y},
         [](ImageMeta& m) { m.reject = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        for (size_t i : {0u, 3u}) {
            ImageMeta m;
            c.passes(m);
            h.app().set_record(p[i], m);
        }
        ImageMeta failing;
        c.fails(failing);
        h.app().set_record(p[2], failing);
        h.app().select(1);
        c.decide(h);
        c.filter(h.app().filters);
        h.frame();
        // The user moved on to the last photo of the list.
        h.app().select(h.app().nav().visible.size() - 1);
        h.frame();
        ASSERT_NE(h.app().current_photo(), p[1]);

        keys_down(h, c.keys);
        EXPECT_EQ(h.app().current_photo(), p[1]);
        EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{p[0], p[1], p[3]}));
        // It stays while the user looks at it; a change of the filters lets it go.
        h.frame();
        EXPECT_EQ(h.app().current_photo(), p[1]);
        h.app().filters.search = ".jpg";
        h.frame();
        EXPECT_EQ(h.app().nav().visible, (std::vector<std::string>{p[0], p[3]}));
    }
}

TEST(Undo, ASliderDragIsOneStep) {
    Harness h;
    const auto photo = h.set_photos({"a.jpg", "b.jpg"})[0];
    for (const char* id : {ui::SECTION_ID_HISTOGRAM, ui::SECTION_ID_AI, ui::SECTION_ID_RATING, ui::SECTION_ID_IPTC,
                           ui::SECTION_ID_METADATA})
        h.app().view.collapsed_sections[id] = true;
    h.app().view.collapsed_sections[ui::SECTION_ID_ADJUSTMENTS] = false;
    h.frame();
    h.frame();
    const auto* label = ui::text_log().find(std::string(txt::SLIDER_LABELS[0]));
    ASSERT_NE(label, nullptr);
    const float y = (label->min.y + label->max.y) / 2;
    const float x0 = label->min.x + ui::SLIDER_LABEL_WIDTH;
    // Pressed at a quarter of the track, dragged over several frames, let go.
    ImGui::GetIO().MousePos = ImVec2(x0 + 30, y);
    h.frame();
    ImGui::GetIO().MouseDown[0] = true;
    for (float dx : {30.f, 45.f, 60.f, 80.f}) {
        ImGui::GetIO().MousePos = ImVec2(x0 + dx, y);
        h.frame();
    }
    ImGui::GetIO().MouseDown[0] = false;
    h.frame();
    const AdjustParams dragged = h.app().adjustments_of(photo);
    ASSERT_NE(dragged.brightness, 0.0f);
    // A second drag, after the first was let go, is a step of its own.
    ImGui::GetIO().MouseDown[0] = true;
    ImGui::GetIO().MousePos = ImVec2(x0 + 120, y);
    h.frame();
    ImGui::GetIO().MouseDown[0] = false;
    h.frame();
    ASSERT_NE(h.app().adjustments_of(photo).brightness, dragged.brightness);

    keys_down(h, {CTRL_Z});
    EXPECT_EQ(h.app().adjustments_of(photo), dragged);
    keys_down(h, {CTRL_Z});
    EXPECT_TRUE(h.app().adjustments_of(photo).is_zero());
    keys_down(h, {CTRL_Z});
    EXPECT_EQ(h.app().history_note(), std::string(txt::NOTHING_TO_UNDO));
}

TEST(Undo, KeepingOneFrameOfABurstIsOneStep) {
    Harness h;
    const auto paths = h.set_photos({"b0.jpg", "b1.jpg", "b2.jpg", "z0.jpg"});
    constexpr int64_t T0 = 1'717'236'000'000;
    for (size_t i = 0; i < paths.size(); ++i) {
        ExifSummary s;
        s.capture_ms = T0 + (i < 3 ? 100 : 60'000) * static_cast<int64_t>(i);
        PhotoAppTestAccess::store_exif_summary(h.app(), paths[i], s);
    }
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.frame();
    h.app().open_burst(1);
    h.frame();
    h.press(keys::K);
    ASSERT_TRUE(h.app().edits().metas.at(paths[0]).reject);
    ASSERT_TRUE(h.app().edits().metas.at(paths[2]).reject);
    keys_down(h, {CTRL_Z});
    EXPECT_TRUE(in_memory(h.app()).records.empty());
    EXPECT_EQ(h.app().history_note(), "Annulé : Garder une photo sur 2 photos");
}
