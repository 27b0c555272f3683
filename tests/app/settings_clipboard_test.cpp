// Copying a photo's develop settings and pasting them: Ctrl+Shift+C and Ctrl+Shift+V on the
// current photo, the inspector's buttons onto the photos of a target row, with or without the
// crop, what the status bar says, and what reaches the sidecars.
#include <gtest/gtest.h>

#include "app/panels/details_sections.h"
#include "app/ui/draw.h"
#include "app/ui/layout.h"
#include "app/ui/texts.h"
#include "disk_folder.h"

using namespace harness;

namespace {

const CropRect CUT{0.1f, 0.2f, 0.7f, 0.9f};
const CropRect OTHER_CUT{0.3f, 0.3f, 0.9f, 0.8f};

AdjustParams warm_and_bright() {
    AdjustParams v;
    v.brightness = 0.5f;
    v.contrast = 20;
    v.temperature = 35;
    return v;
}

// Ctrl+Shift and the key, as the window reports them.
void chord(Harness& h, int key) {
    Modifiers m;
    m.shift = m.ctrl = true;
    h.send({KeyEvent::press(keys::LEFT_CONTROL), KeyEvent::press(keys::LEFT_SHIFT), KeyEvent::press(key, m),
            KeyEvent::release(key, m), KeyEvent::release(keys::LEFT_SHIFT, m), KeyEvent::release(keys::LEFT_CONTROL)});
}

ImVec2 centre_of(std::string_view text) {
    const auto* p = ui::text_log().find(text);
    EXPECT_NE(p, nullptr) << text;
    if (!p) return ImVec2(-100, -100);
    return ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2);
}

// The develop section's rows within the window and still: the sections above them folded, the
// inspector scrolled to its end, and the loupe shown, since the grid's adjusted preview comes a
// frame later and pushes them down.
void show_develop_rows(Harness& h) {
    for (const char* id : {ui::SECTION_ID_HISTOGRAM, ui::SECTION_ID_AI})
        h.app().view.collapsed_sections[id] = true;
    h.app().set_view(ViewMode::Loupe);
    h.frame();
    const ui::Rect r = ui::panel_layout(h.app()).inspector;
    h.wheel(ImVec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2), -10.0f);
    h.frame();
}

}  // namespace

// Ctrl+Shift+C on one photo, Ctrl+Shift+V on another: the adjustments always, the crop only when
// it was chosen (a copied "no crop" removes the other photo's crop).
TEST(SettingsClipboard, KeysCopyOnePhotosSettingsOntoAnother) {
    struct Case {
        const char* what;
        bool include_crop;
        std::optional<CropRect> source_crop, target_crop, target_after;
    } cases[] = {
        {"crop not chosen", false, CUT, std::nullopt, std::nullopt},
        {"crop chosen", true, CUT, std::nullopt, CUT},
        {"crop chosen, the source has none", true, std::nullopt, OTHER_CUT, std::nullopt},
        {"crop not chosen, the target keeps its own", false, CUT, OTHER_CUT, OTHER_CUT},
    };
    for (const Case& c : cases) {
        DiskFolder f({"a.jpg", "b.jpg"});
        PhotoApp& app = f.h.app();
        const auto& p = f.paths;
        app.set_adjustments(p[0], warm_and_bright());
        AdjustParams before;
        before.saturation = -40;
        app.set_adjustments(p[1], before);
        app.set_crop(p[0], c.source_crop);
        app.set_crop(p[1], c.target_crop);
        app.inspector.settings.include_crop = c.include_crop;
        app.select(0);
        f.h.frame();

        chord(f.h, keys::C);
        EXPECT_EQ(app.nav().mode, ViewMode::Grid) << c.what << ": C with Ctrl+Shift does not compare";
        EXPECT_TRUE(f.h.drew(std::string(c.include_crop ? txt::SETTINGS_COPIED_WITH_CROP : txt::SETTINGS_COPIED)))
            << c.what;
        f.h.press(keys::RIGHT);
        chord(f.h, keys::V);
        EXPECT_TRUE(f.h.drew("Réglages collés sur 1 photo")) << c.what;
        EXPECT_EQ(app.adjustments_of(p[1]), warm_and_bright()) << c.what;

        const auto disk = f.sidecar_of(p[1]);
        ASSERT_TRUE(disk) << c.what;
        EXPECT_NEAR(disk->adjust.brightness, 0.5f, 1e-3f) << c.what;
        EXPECT_EQ(disk->adjust.contrast, 20.0f) << c.what;
        EXPECT_EQ(disk->adjust.temperature, 35.0f) << c.what;
        EXPECT_EQ(disk->adjust.saturation, 0.0f) << c.what << ": the pasted values replace all of them";
        if (c.target_after)
            expect_crop_near(disk->crop, *c.target_after, c.what);
        else
            EXPECT_FALSE(disk->crop) << c.what;
        // The photo copied from is as it was.
        EXPECT_EQ(app.adjustments_of(p[0]), warm_and_bright()) << c.what;
        if (c.source_crop) expect_crop_near(f.crop_on_disk(p[0]), *c.source_crop, c.what);
    }
}

// The inspector's buttons: copied from the current photo, pasted onto the tagged photos, one
// decision each; the untagged photo is left alone, on disk too.
TEST(SettingsClipboard, InspectorPastesOntoTheTaggedPhotos) {
    DiskFolder f({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    PhotoApp& app = f.h.app();
    const auto& p = f.paths;
    app.set_adjustments(p[0], warm_and_bright());
    app.set_crop(p[0], CUT);
    for (size_t i : {2, 3}) f.h.edit_record(p[i], [](ImageMeta& m) { m.tagged = true; });
    app.select(0);
    show_develop_rows(f.h);
    EXPECT_TRUE(f.h.drew("Photos taguées (2)"));
    EXPECT_TRUE(f.h.drew("Coller sur 2 photo(s)"));

    f.h.click(centre_of(txt::SETTINGS_INCLUDE_CROP));
    EXPECT_TRUE(app.inspector.settings.include_crop);
    f.h.click(centre_of(txt::SETTINGS_COPY));
    ASSERT_TRUE(app.inspector.settings.copied);
    const uint64_t generation = app.edits().generation;
    f.h.click(centre_of("Coller sur 2 photo(s)"));
    EXPECT_EQ(app.edits().generation, generation + 4) << "the adjustments and the crop of two photos";
    f.h.frame();  // the status bar is drawn before the inspector: it says so in the next frame
    EXPECT_TRUE(f.h.drew("Réglages collés sur 2 photos"));

    for (size_t i : {2, 3}) {
        const auto disk = f.sidecar_of(p[i]);
        ASSERT_TRUE(disk) << i;
        EXPECT_EQ(disk->adjust.contrast, 20.0f) << i;
        expect_crop_near(disk->crop, CUT, "tagged photo " + std::to_string(i));
    }
    EXPECT_FALSE(f.sidecar_of(p[1])) << "the untagged photo gets no sidecar";
    EXPECT_TRUE(app.adjustments_of(p[1]).is_zero());

    // Pasting again changes nothing: the photos already carry these settings.
    f.h.click(centre_of("Coller sur 2 photo(s)"));
    EXPECT_EQ(app.edits().generation, generation + 4);
}

// Nothing copied yet: neither the key nor the button changes anything, and the status bar says
// so for a while.
TEST(SettingsClipboard, NothingCopiedPastesNothingAndSaysSo) {
    Harness h;
    const auto p = h.set_photos({"a.jpg", "b.jpg"});
    h.app().set_adjustments(p[1], warm_and_bright());
    h.app().select(1);
    show_develop_rows(h);
    const uint64_t generation = h.app().edits().generation;
    h.click(centre_of(txt::SETTINGS_PASTE));
    EXPECT_FALSE(h.drew(std::string(txt::SETTINGS_NOTHING_COPIED))) << "the button is inert";
    chord(h, keys::V);
    EXPECT_TRUE(h.drew(std::string(txt::SETTINGS_NOTHING_COPIED)));
    EXPECT_EQ(h.app().edits().generation, generation);
    EXPECT_EQ(h.app().adjustments_of(p[1]), warm_and_bright());
    h.clock.advance(SETTINGS_NOTE_SHOWN);
    h.frame();
    EXPECT_FALSE(h.drew(std::string(txt::SETTINGS_NOTHING_COPIED)));
}

// A paste with the crop onto the photo the crop tool is open on: the tool shows the pasted crop,
// so that its commit keeps it rather than the rectangle it held before.
TEST(SettingsClipboard, PasteIntoAnOpenCropToolShowsThePastedCrop) {
    Harness h;
    const auto p = h.set_photos({"a.jpg", "b.jpg"});
    h.app().set_crop(p[0], CUT);
    h.app().inspector.settings.include_crop = true;
    h.app().select(0);
    h.frame();
    chord(h, keys::C);
    h.press(keys::RIGHT);
    h.press(keys::ENTER);
    h.press(keys::R);
    ASSERT_TRUE(h.app().loupe.crop.open);
    chord(h, keys::V);
    EXPECT_EQ(h.app().loupe.crop.edit, CUT);
    h.press(keys::ENTER);
    EXPECT_EQ(h.app().edits().crops.at(p[1]), CUT);
}
