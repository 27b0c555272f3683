// The thumbnail grid: columns, the cards' drawing, clicks and double clicks, the rows reported to
// the decode queue, the caption and the display options window.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/layout.h"
#include "harness.h"
#include "photo_app_test_access.h"

using namespace harness;

namespace {

// The central area of the 1400 x 900 window starts at (260, 84); the grid keeps 8 points of
// margin; the three 200-point columns grow to fill its 792 points: cells are 258 wide and 8
// apart, rows 258 + 28 + 6 apart.
constexpr float GRID_X = 260 + 8, GRID_Y = 84 + 8;
constexpr float CELL = 258, PITCH_X = CELL + 8, PITCH_Y = CELL + 34;

ImVec2 cell_centre(size_t index, size_t columns = 3, float pitch_x = PITCH_X) {
    return ImVec2(GRID_X + static_cast<float>(index % columns) * pitch_x + CELL / 2,
                  GRID_Y + static_cast<float>(index / columns) * PITCH_Y + CELL / 2);
}

std::vector<std::string> numbered(size_t n) {
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "IMG_%zu.jpg", 1000 + i);
        names.emplace_back(buf);
    }
    return names;
}

// The screen rectangle covered by the vertices drawn with this texture in the grid window.
std::optional<ImRect> image_rect(void* texture) {
    const ImGuiWindow* w = ImGui::FindWindowByName("##central");
    if (!w) return std::nullopt;
    std::optional<ImRect> r;
    const ImDrawList* dl = w->DrawList;
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        if (cmd.TextureId != texture) continue;
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            const ImVec2 p = dl->VtxBuffer[dl->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset].pos;
            if (!r) r = ImRect(p, p);
            else r->Add(p);
        }
    }
    return r;
}

}  // namespace

TEST(Grid, ColumnsFollowTheAvailableWidth) {
    struct Case {
        float window_width;  // the central area is this minus 580
        size_t columns;
    };
    // 820 points: 3 columns of 208 (grown to 266); 920: 4 (225); 620: 2 (300).
    for (const Case c : {Case{1400, 3}, Case{1500, 4}, Case{1200, 2}}) {
        Harness h;
        ImGui::GetIO().DisplaySize = ImVec2(c.window_width, 900);
        h.set_photos(numbered(30));
        h.frame();
        h.frame();
        // The first cell of the second row holds the photo whose index is the column count.
        const float row_pitch = ui::grid_geometry(ui::panel_layout(h.app()).central, 200).row_height;
        const float pitch_x = ui::grid_geometry(ui::panel_layout(h.app()).central, 200).cell + ui::CELL_GAP;
        h.click(ImVec2(GRID_X + 100, GRID_Y + row_pitch + 100));
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(c.columns)) << c.window_width;
        // And the last cell of the first row is the one before it.
        h.click(ImVec2(GRID_X + static_cast<float>(c.columns - 1) * pitch_x + 100, GRID_Y + 100));
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(c.columns - 1)) << c.window_width;
    }
}

TEST(Grid, StarsFollowTheRating) {
    Harness h;
    h.set_photos({"a.jpg", "b.jpg"});
    h.frame();
    h.press(keys::DIGIT_0 + 1);
    const size_t one_star = h.vertices_of_colour("##central", ui::color::STAR_GOLD);
    ASSERT_GT(one_star, 0u);
    h.press(keys::DIGIT_0 + 3);
    EXPECT_EQ(h.vertices_of_colour("##central", ui::color::STAR_GOLD), 3 * one_star);
    h.press(keys::DIGIT_0 + 5);
    EXPECT_EQ(h.vertices_of_colour("##central", ui::color::STAR_GOLD), 5 * one_star);
    h.press(keys::DIGIT_0);
    EXPECT_EQ(h.vertices_of_colour("##central", ui::color::STAR_GOLD), 0u);
}

TEST(Grid, LabelDotFollowsTheLabel) {
    Harness h;
    h.set_photos({"a.jpg"});
    h.frame();
    const ImU32 yellow = ui::color::LABELS[1];
    EXPECT_EQ(h.vertices_of_colour("##central", yellow), 0u);
    h.press(keys::DIGIT_0 + 2, /*shift=*/true);
    EXPECT_GT(h.vertices_of_colour("##central", yellow), 0u);
    h.press(keys::DIGIT_0 + 2, /*shift=*/true);
    EXPECT_EQ(h.vertices_of_colour("##central", yellow), 0u);
}

TEST(Grid, CardsShowTheirPictureFailureAndRejectVeil) {
    Harness h;
    const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg"});
    h.deliver_thumbnails({{p[0], picture(300, 200)}, {p[1], make_error("broken")}});
    h.frame();
    EXPECT_GT(h.vertices_of_colour("##central", ui::color::FAILED_CARD), 0u);
    EXPECT_EQ(h.vertices_of_colour("##central", ui::rgb(0, 0, 0, 128)), 0u);
    // a.jpg, 3:2, fitted into its 258-point square: 258 x 172, centred.
    auto r = image_rect(h.app().images().caches().thumb_textures.at(p[0]).id);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->GetWidth(), CELL, 0.5);
    EXPECT_NEAR(r->GetHeight(), CELL * 2 / 3, 0.5);
    EXPECT_NEAR(r->GetCenter().y, GRID_Y + CELL / 2, 0.5);
    h.press(keys::X);
    EXPECT_GT(h.vertices_of_colour("##central", ui::rgb(0, 0, 0, 128)), 0u) << "the reject veil";
}

TEST(Grid, AFailedCardSaysWhyOnHover) {
    Harness h;
    const auto p = h.set_photos({"a.jpg", "b.jpg"});
    h.deliver_thumbnails({{p[0], picture(300, 200)}, {p[1], make_error("not a JPEG file: starts with 89 50")}});
    h.move_mouse(cell_centre(0));
    EXPECT_FALSE(h.drew("not a JPEG file: starts with 89 50"));
    h.move_mouse(cell_centre(1));
    h.frame();
    EXPECT_TRUE(h.drew("not a JPEG file: starts with 89 50"));
}

TEST(Grid, EmptyGridSaysWhy) {
    struct Case {
        const char* what;
        std::optional<std::vector<std::string>> photos;  // none: no folder
        bool exclude_all;
        const char* text;
    };
    const Case cases[] = {
        {"no folder", std::nullopt, false, "Ouvrez un dossier pour commencer."},
        {"a folder without photos", std::vector<std::string>{}, false, "Ouvrez un dossier pour commencer."},
        {"filters that hide every photo", std::vector<std::string>{"a.jpg", "b.jpg"}, true,
         "Aucune photo ne correspond aux filtres."},
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.photos) h.set_photos(*c.photos);
        if (c.exclude_all) h.app().filters.tagged_only = true;
        h.frame();
        h.frame();
        for (const char* text : {"Ouvrez un dossier pour commencer.", "Aucune photo ne correspond aux filtres."})
            EXPECT_EQ(h.drew(text), text == std::string(c.text)) << c.what << ": " << text;
    }
}

TEST(Grid, PictureIsCroppedToThePhotosCrop) {
    Harness h;
    const auto p = h.set_photos({"a.jpg"});
    h.deliver_thumbnails({{p[0], picture(300, 200)}});
    void* id = h.app().images().caches().thumb_textures.at(p[0]).id;
    // The left half of a 3:2 picture is 150 x 200: fitted into the 258-point square, 193.5 x 258.
    PhotoAppTestAccess::set_crop(h.app(), p[0], CropRect{0.0f, 0.0f, 0.5f, 1.0f});
    h.frame();
    auto r = image_rect(id);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->GetWidth(), CELL * 0.75f, 0.5);
    EXPECT_NEAR(r->GetHeight(), CELL, 0.5);
    // A crop that leaves nothing shows the whole picture rather than nothing.
    PhotoAppTestAccess::set_crop(h.app(), p[0], CropRect{0.6f, 0.2f, 0.6f, 0.2f});
    h.frame();
    r = image_rect(id);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->GetWidth(), CELL, 0.5);
}

TEST(Grid, ClickSelectsAndDoubleClickOpensTheLoupe) {
    struct Case {
        const char* what;
        size_t clicked;
        std::optional<std::vector<size_t>> burst;  // indices into the photos
        size_t burst_pos;
    };
    // Photos 0-2 are one burst (300 ms apart), photo 3 is alone, photo 4 has no capture time.
    const Case cases[] = {
        {"a lone photo", 3, std::nullopt, 0},
        {"a photo without capture time", 4, std::nullopt, 0},
        {"the middle of a burst", 1, std::vector<size_t>{0, 1, 2}, 1},
        {"the last of a burst", 2, std::vector<size_t>{0, 1, 2}, 2},
    };
    for (const Case& c : cases) {
        Harness h;
        const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
        ExifSummary s;
        for (int i = 0; i < 4; ++i) {
            s.capture_ms = 1'000'000 + i * 300 + (i == 3 ? 60'000 : 0);
            PhotoAppTestAccess::store_exif_summary(h.app(), p[static_cast<size_t>(i)], s);
        }
        PhotoAppTestAccess::recompute_bursts(h.app());
        h.frame();
        h.click(cell_centre(c.clicked));
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(c.clicked)) << c.what;
        EXPECT_EQ(h.app().nav().mode, ViewMode::Grid) << c.what;
        h.double_click(cell_centre(c.clicked));
        EXPECT_EQ(h.app().nav().mode, ViewMode::Loupe) << c.what;
        EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(c.clicked)) << c.what;
        if (c.burst) {
            std::vector<std::string> expected;
            for (size_t i : *c.burst) expected.push_back(p[i]);
            EXPECT_EQ(h.app().nav().open_burst, expected) << c.what;
            EXPECT_EQ(h.app().nav().burst_pos, c.burst_pos) << c.what;
            EXPECT_EQ(h.app().current_photo(), p[c.clicked]) << c.what;
        } else {
            EXPECT_FALSE(h.app().nav().open_burst) << c.what;
        }
    }
}

TEST(Grid, RightClickChangesNothingYet) {
    Harness h;
    h.set_photos(numbered(6));
    h.frame();
    h.click(cell_centre(4), /*right=*/true);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(0));
    EXPECT_EQ(h.app().nav().mode, ViewMode::Grid);
}

TEST(Grid, OnlyTheRowsOnScreenAreDrawnAndReported) {
    Harness h;
    const auto p = h.set_photos(numbered(300));
    h.frame();
    h.frame();
    // 664 points of height show rows 0, 1 and 2 (the third partly): photos 0 to 8.
    EXPECT_EQ(h.app().images().caches().visible_range, (std::pair<uint64_t, uint64_t>{0, 9}));
    EXPECT_TRUE(h.drew("IMG_1008.jpg"));
    EXPECT_FALSE(h.drew("IMG_1009.jpg"));
    EXPECT_FALSE(h.drew("IMG_1150.jpg"));
    h.wheel(cell_centre(0), -10);
    const float scroll = ImGui::FindWindowByName("##central")->Scroll.y;
    ASSERT_GT(scroll, PITCH_Y);
    // Rows whose card (the square and its 26-point caption) reaches into the 84..748 strip after
    // scrolling.
    const auto first_row = static_cast<uint64_t>(std::floor((scroll - 8 - (CELL + 26)) / PITCH_Y)) + 1;
    const auto last_row = static_cast<uint64_t>(std::floor((scroll - 8 + 664) / PITCH_Y));
    EXPECT_EQ(h.app().images().caches().visible_range, (std::pair<uint64_t, uint64_t>{first_row * 3, (last_row + 1) * 3}));
    EXPECT_FALSE(h.drew("IMG_1001.jpg"));  // (IMG_1000.jpg, selected, is in the status bar)
    EXPECT_TRUE(h.drew(std::string(file_name_of(p[first_row * 3 + 1]))));
}

TEST(Grid, ReportedRowsReachTheDecodeQueue) {
    Harness h;
    h.set_photos(numbered(60));
    auto queue = std::make_shared<DecodeQueue>();
    PhotoAppTestAccess::attach_decode_queue(h.app(), queue, make_channel<DecodeResult>().second);
    PhotoAppTestAccess::refresh_visible(h.app());
    h.wheel(cell_centre(0), -10);
    // The queue hands out the photos on screen first, from the top-left one.
    const uint64_t first = h.app().images().caches().visible_range.first;
    ASSERT_GT(first, 0u);
    EXPECT_EQ(queue->next_request(), h.app().nav().visible[first]);
    PhotoAppTestAccess::detach_decode_queue(h.app());
}

TEST(Grid, CaptionFollowsTheTemplate) {
    struct Case {
        std::string templ;
        std::string caption;
    };
    const Case cases[] = {
        {"{filename}", "IMG_0042.CR2"},          // the file name itself, extension included
        {"{filename}_x", "IMG_0042_x"},          // expanded: the name without its extension
        {"{filename}_{iso}", "IMG_0042_{iso}"},  // variables without a value stay as typed
        {"{Filename}", "{Filename}"},            // names are case-sensitive
        {"abc{filename", "abc{filename"},        // no closing brace: literal
        {"{}", "{}"},
        {"", ""},
        {"{seq:3} {stars}★ {ext}", "001 4★ cr2"},  // every variable of the template engine
    };
    for (const Case& c : cases) {
        Harness h;
        const auto p = h.set_photos({"IMG_0042.CR2"});
        h.edit_record(p[0], [](ImageMeta& r) { r.stars = 4; });
        h.app().dialogs.caption_template = c.templ;
        h.frame();
        if (!c.caption.empty()) {
            EXPECT_TRUE(h.drew(c.caption)) << c.templ;
        }
    }
}

TEST(Grid, CaptionOfUnusualFileNames) {
    Harness h;
    h.set_photos({".profile.jpg", "a:b.jpg", "noext"});
    h.app().dialogs.caption_template = "<{filename}>";
    h.frame();
    EXPECT_TRUE(h.drew("<.profile>"));
    EXPECT_TRUE(h.drew("<a-b>")) << "characters a file name cannot hold become -";
    EXPECT_TRUE(h.drew("<noext>"));
}

TEST(Grid, DisplayOptionsEditTheCaptionAndListTheVariables) {
    Harness h;
    h.set_photos({"a.jpg"});
    h.app().dialogs.show_display_options = true;
    h.app().dialogs.caption_template.clear();
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drew("Libellé des vignettes :"));
    EXPECT_FALSE(h.drew("nom d'origine sans extension")) << "the variables section starts folded";
    const ImGuiWindow* w = ImGui::FindWindowByName("Affichage");
    ASSERT_NE(w, nullptr);
    const ImVec2 start = w->DC.CursorStartPos;
    const float label_h = ui::measure_text(12.5f, "Libellé des vignettes :").y;
    const float spacing = ImGui::GetStyle().ItemSpacing.y, field_h = ImGui::GetFrameHeight();
    // The text field under the label.
    h.click(ImVec2(start.x + 100, start.y + label_h + spacing + field_h / 2));
    h.type("{filename} v2");
    EXPECT_EQ(h.app().dialogs.caption_template, "{filename} v2");
    h.frame();
    EXPECT_TRUE(h.drew("a v2"));
    // The folded section under the field.
    h.click(ImVec2(start.x + 100, start.y + label_h + spacing + field_h + spacing + field_h / 2));
    h.frame();
    for (const char* help : {"nom d'origine sans extension", "numéro de séquence — {seq:4} = complété à 4 chiffres",
                             "boîtier", "hauteur px"})
        EXPECT_TRUE(h.drew(help)) << help;
    EXPECT_TRUE(h.drew("{filename}"));
    EXPECT_TRUE(h.drew("{height}"));
}
