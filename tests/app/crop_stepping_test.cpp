// The crop tool and the moves of the current photo: an edit made on one photo is stored on that
// photo, whatever move follows (keys, a filmstrip click, a photo leaving the list, the view
// switch, the comparison, a burst's frames), and never on the photo the loupe moved to.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>

#include "app/ui/draw.h"
#include "app/ui/layout.h"
#include "app/ui/texts.h"
#include "disk_folder.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

const CropRect CUT{0.1f, 0.2f, 0.7f, 0.9f};

ImVec2 centre_of(std::string_view text) {
    const auto* p = ui::text_log().find(text);
    EXPECT_NE(p, nullptr) << text;
    if (!p) return ImVec2(-100, -100);
    return ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2);
}

// The middle of the filmstrip's item `i` (the strip not scrolled): items 112 wide, 120 apart, 8
// from the left, below a 28-point header, centred in what the scroll bar leaves.
ImVec2 filmstrip_item(Harness& h, size_t i) {
    const ui::Rect f = ui::panel_layout(h.app()).filmstrip;
    const float top = f.min.y + 29;
    const float items_top = std::max(top + 4, top + (f.max.y - top - ImGui::GetStyle().ScrollbarSize - 72) / 2);
    return ImVec2(f.min.x + 8 + 120 * static_cast<float>(i) + 56, items_top + 36);
}

}  // namespace

// R on the first photo, an edit, then a move: the first photo's sidecar has the crop, the photo
// moved to has none, also after Enter there (which commits that photo's own, untouched crop).
TEST(CropStepping, TheEditIsStoredOnThePhotoItWasMadeOn) {
    struct Case {
        const char* what;
        std::function<void(DiskFolder&)> move;
        size_t lands_on;    // the current photo after the move
        bool tool_follows;  // the tool is open again on that photo
    } cases[] = {
        {"Right", [](DiskFolder& f) { f.h.press(keys::RIGHT); }, 1, true},
        {"Left, wrapping", [](DiskFolder& f) { f.h.press(keys::LEFT); }, 2, true},
        {"End", [](DiskFolder& f) { f.h.press(keys::END); }, 2, true},
        {"a filmstrip click", [](DiskFolder& f) { f.h.click(filmstrip_item(f.h, 1)); }, 1, true},
        {"rejected while rejects are hidden",
         [](DiskFolder& f) {
             f.h.app().filters.reject_mode = RejectMode::HideRejected;
             f.h.press(keys::X);
         },
         1, true},
        {"the view switch's Grille", [](DiskFolder& f) { f.h.click(centre_of(txt::VIEW_GRID)); }, 0, false},
        {"C, the comparison", [](DiskFolder& f) { f.h.press(keys::C); }, 0, false},
    };
    for (const Case& c : cases) {
        DiskFolder f({"a.jpg", "b.jpg", "c.jpg"});
        const auto& p = f.paths;
        f.h.app().select(0);
        f.h.press(keys::ENTER);
        f.h.press(keys::R);
        ASSERT_TRUE(f.h.app().loupe.crop.open) << c.what;
        f.h.app().loupe.crop.edit = CUT;
        c.move(f);
        ASSERT_EQ(f.h.app().current_photo(), p[c.lands_on]) << c.what;
        EXPECT_EQ(f.h.app().loupe.crop.open, c.tool_follows) << c.what;
        if (c.tool_follows) {
            EXPECT_EQ(f.h.app().loupe.crop.photo, p[c.lands_on]) << c.what;
            EXPECT_EQ(f.h.app().loupe.crop.edit, CropRect{}) << c.what << ": the photo's own crop, none";
            f.h.press(keys::ENTER);
            EXPECT_FALSE(f.h.app().loupe.crop.open) << c.what;
        }
        expect_crop_near(f.crop_on_disk(p[0]), CUT, c.what);
        for (size_t i : {1, 2}) EXPECT_FALSE(f.crop_on_disk(p[i])) << c.what << ": photo " << i;
    }
}

// A rename of the photo being cropped (a batch rename finishing meanwhile): the tool stays open on
// the photo under its new name, and Enter stores the edit there.
TEST(CropStepping, ARenameCarriesTheOpenEditToTheNewName) {
    DiskFolder f({"a.jpg", "b.jpg"});
    f.h.app().select(0);
    f.h.press(keys::ENTER);
    f.h.press(keys::R);
    f.h.app().loupe.crop.edit = CUT;
    const std::string renamed = (f.dir / "z.jpg").string();
    std::filesystem::rename(f.paths[0], renamed);
    RenameResult r;
    r.started = true;
    r.moved.emplace_back(f.paths[0], renamed);
    PhotoAppTestAccess::take_renames(f.h.app(), r);
    f.h.frame();
    ASSERT_EQ(f.h.app().current_photo(), renamed);
    EXPECT_TRUE(f.h.app().loupe.crop.open);
    EXPECT_EQ(f.h.app().loupe.crop.photo, renamed);
    EXPECT_EQ(f.h.app().loupe.crop.edit, CUT);
    f.h.press(keys::ENTER);
    expect_crop_near(f.crop_on_disk(renamed), CUT, "under the new name");
    EXPECT_FALSE(f.crop_on_disk(f.paths[1]));
}

// Inside a burst open in the loupe, the frames are the moves: Right and a click on the burst's
// filmstrip keep the edit on the frame it was made on.
TEST(CropStepping, InsideAnOpenBurstTheEditStaysOnItsFrame) {
    struct Case {
        const char* what;
        std::function<void(Harness&)> move;
        size_t lands_on;
    } cases[] = {
        {"Right", [](Harness& h) { h.press(keys::RIGHT); }, 1},
        {"a click on the third frame", [](Harness& h) { h.click(filmstrip_item(h, 2)); }, 2},
    };
    for (const Case& c : cases) {
        Harness h;
        const auto p = h.set_photos({"b0.jpg", "b1.jpg", "b2.jpg", "z.jpg"});
        for (size_t i = 0; i < 3; ++i) {
            ExifSummary s;
            s.capture_ms = 1'717'236'000'000 + 100 * static_cast<int64_t>(i);
            PhotoAppTestAccess::store_exif_summary(h.app(), p[i], s);
        }
        PhotoAppTestAccess::recompute_bursts(h.app());
        h.app().open_burst(0);
        ASSERT_TRUE(h.app().nav().open_burst) << c.what;
        h.frame();
        h.press(keys::R);
        h.app().loupe.crop.edit = CUT;
        c.move(h);
        ASSERT_EQ(h.app().nav().burst_pos, c.lands_on) << c.what;
        EXPECT_TRUE(h.app().loupe.crop.open) << c.what;
        EXPECT_EQ(h.app().loupe.crop.photo, p[c.lands_on]) << c.what;
        ASSERT_TRUE(h.app().edits().crops.count(p[0])) << c.what;
        EXPECT_EQ(h.app().edits().crops.at(p[0]), CUT) << c.what;
        h.press(keys::ESCAPE);
        EXPECT_EQ(h.app().edits().crops.size(), 1u) << c.what << ": the frame moved to has no crop";
    }
}

// With the tool open, each photo shows its own crop, and passing through photos without editing
// them stores nothing.
TEST(CropStepping, PassingThroughPhotosShowsTheirOwnCropsAndStoresNothing) {
    Harness h;
    const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg"});
    const CropRect own{0.3f, 0.3f, 0.9f, 0.8f};
    h.app().set_crop(p[1], own);
    h.app().select(0);
    h.press(keys::ENTER);
    h.press(keys::R);
    const uint64_t generation = h.app().edits().generation;
    h.press(keys::RIGHT);
    EXPECT_EQ(h.app().loupe.crop.edit, own);
    h.press(keys::RIGHT);
    EXPECT_EQ(h.app().loupe.crop.edit, CropRect{});
    h.press(keys::RIGHT);
    h.press(keys::ESCAPE);
    EXPECT_EQ(h.app().edits().generation, generation) << "nothing was decided";
    EXPECT_EQ(h.app().edits().crops.size(), 1u);
    EXPECT_EQ(h.app().edits().crops.at(p[1]), own);

    // An edit of the second photo's crop, then a move back: the second photo keeps the edit.
    h.press(keys::RIGHT);
    h.press(keys::R);
    ASSERT_EQ(h.app().loupe.crop.photo, p[1]);
    h.app().loupe.crop.edit = CUT;
    h.press(keys::LEFT);
    EXPECT_EQ(h.app().edits().crops.at(p[1]), CUT);
    EXPECT_FALSE(h.app().edits().crops.count(p[0]));
}
