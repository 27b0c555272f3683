// The right-hand inspector: slider rules and value texts, the sliders driven with the mouse,
// "Réinitialiser", the rating controls, the batch IPTC form and its target, "MÉTADONNÉES" and
// the folded sections.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

#include "app/panels/details_sections.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/target_scope.h"
#include "app/ui/texts.h"
#include "develop/histogram.h"
#include "harness.h"
#include "photo_app_test_access.h"
#include "testkit.h"

using namespace harness;
using tessaron::ui::SliderRange;

namespace {

// Cases below show EXPOSURE values settling on steps of 0.01 and WIDE values on whole numbers.
// WIDE spans 200, so a wanted value v sits at t = (v + 100) / 200 of the track.
const SliderRange EXPOSURE{-1, 1};
const SliderRange WIDE{-100, 100};

// Where a slider row lies on screen, worked out from what it drew: its label, then its value text.
struct RowGeometry {
    // Screen coordinates: t = 0 is the left end of the track and t = 1 the right end. at() does
    // not clamp, so a t outside that range gives a point beside the track.
    float track_left = 0, track_right = 0, y = 0;
    std::string value_text;
    ImU32 value_colour = 0;
    ImVec2 at(float t) const { return ImVec2(track_left + (track_right - track_left) * t, y); }
};

// Relies on the text log keeping texts and placements in step, and on a row logging its value text
// directly after its label. The first matching label wins; a label that was not drawn gives
// nullopt. The result is a copy, so a test has to ask again after a change to see the new text or
// colour.
std::optional<RowGeometry> slider_row(std::string_view label) {
    const auto& log = tessaron::ui::text_log();
    // Stops one short of the end because entry i + 1 is read as the value text. Writing i + 1 <
    // size also holds for an empty log, where size - 1 would wrap around.
    for (size_t i = 0; i + 1 < log.texts.size(); ++i) {
        if (log.texts[i] != label) continue;
        const auto& l = log.placements[i];
        const auto& v = log.placements[i + 1];
        RowGeometry g;
        g.track_left = l.min.x + tessaron::ui::SLIDER_LABEL_WIDTH;
        // The value box (44 wide, the text centred in it) sits 10 after the track.
        g.track_right = (v.min.x + v.max.x) / 2 - tessaron::ui::SLIDER_VALUE_WIDTH / 2 - 10;
        g.y = (l.min.y + l.max.y) / 2;
        g.value_text = log.texts[i + 1];
        g.value_colour = v.color;
        return g;
    }
    return std::nullopt;
}

// A text that was not drawn is reported as a non-fatal failure, so the function still has to
// return something. The point (-100, -100) lies off screen, which keeps the click that usually
// follows from landing on another control.
ImVec2 centre_of(const std::string& text) {
    const auto* p = tessaron::ui::text_log().find(text);
    EXPECT_NE(p, nullptr) << text;
    if (!p) return ImVec2(-100, -100);
    return ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2);
}

// Folds every section but these, so that what a test looks at is on screen.
void unfold_only(PhotoApp& app, std::initializer_list<const char*> open) {
    // Every section gets an explicit true first and the open ones are then set back to false, so
    // the outcome does not depend on what was folded before.
    for (const char* id : {ui::SECTION_ID_HISTOGRAM, ui::SECTION_ID_AI, ui::SECTION_ID_ADJUSTMENTS,
                           ui::SECTION_ID_RATING, ui::SECTION_ID_IPTC, ui::SECTION_ID_METADATA})
        app.view.collapsed_sections[id] = true;
    for (const char* id : open) app.view.collapsed_sections[id] = false;
}

// A photo selected in the grid, with the adjustments section the only one open.
struct SliderFixture {
    Harness h;
    std::string photo;
    // Two photos are set but the tests edit the first, relying on it being the current photo once
    // the list is set.
    SliderFixture() {
        photo = h.set_photos({"a.jpg", "b.jpg"})[0];
        unfold_only(h.app(), {ui::SECTION_ID_ADJUSTMENTS});
        h.frame();
        h.frame();  // a window's first frame lays out differently
    }
    // The pointer rests on the spot for one frame before the button goes down, so the press
    // reaches a control that is already hovered. The button stays down afterwards: moving MousePos
    // and drawing frames until release() makes a drag.
    void press(ImVec2 at) {
        ImGui::GetIO().MousePos = at;
        h.frame();
        ImGui::GetIO().MouseDown[0] = true;
        h.frame();
    }
    // The extra frame lets the application see the button come up, so state read right after this
    // call is the state after the drag.
    void release() {
        ImGui::GetIO().MouseDown[0] = false;
        h.frame();
    }
};

}  // namespace

// Covers the path from track position to stored value: clamp, snap, then compare with the old
// value. For exposure, t = 0.6133 means -1 + 2 * 0.6133 = 0.2266, stored as 0.23. On WIDE, t = -3
// is held at the left end, giving -100. The NaN case matters because any comparison with NaN is
// false, so a plain "moved by more than half a step" test would keep the NaN forever.
TEST(InspectorSlider, ValuesAreSnappedAndOnlyMovesOfMoreThanHalfAStepCount) {
    struct Case {
        const char* what;
        SliderRange range;
        float old;
        float t;
        float stored;
    };
    const Case cases[] = {
        {"exposure at the far right", EXPOSURE, 0.0f, 1.0f, 1.0f},
        {"exposure beyond the track", EXPOSURE, 0.0f, 1.7f, 1.0f},
        {"exposure at the middle", EXPOSURE, 0.5f, 0.5f, 0.0f},
        {"exposure snapped to 0.01", EXPOSURE, 0.0f, 0.6133f, 0.23f},
        {"contrast 12 to 12.4: under half a step", WIDE, 12.0f, (112.4f) / 200.0f, 12.0f},
        {"contrast 12 to 12.6: stored as 13", WIDE, 12.0f, (112.6f) / 200.0f, 13.0f},
        {"before the left end", WIDE, 50.0f, -3.0f, -100.0f},
        {"a value that is not a number is replaced", WIDE, std::numeric_limits<float>::quiet_NaN(), 0.75f, 50.0f},
    };
    for (const Case& c : cases) {
        const float v = ui::slider_moved_value(c.range, c.old, c.t);
        EXPECT_NEAR(v, c.stored, 1e-5f) << c.what;
        // -0.0f compares equal to 0.0f, so the sign bit has to be looked at directly.
        EXPECT_FALSE(std::signbit(ui::slider_value_at(c.range, 0.5f))) << "a snapped zero is +0";
    }
}

// The sign follows the rounded number, not the raw one: -0.4 on WIDE rounds to "0" and -0.001 on
// EXPOSURE to "0.00", both without a minus. A value outside the range, such as 250, is shown as it
// is and not clamped.
TEST(InspectorSlider, ValueBoxTexts) {
    struct Case {
        SliderRange range;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {WIDE, 12, "+12"},      {WIDE, -5, "-5"},       {WIDE, 0, "0"},         {EXPOSURE, 0.25f, "+0.25"},
        {EXPOSURE, 0, "0.00"},  {EXPOSURE, -1, "-1.00"}, {WIDE, -0.4f, "0"},    {EXPOSURE, -0.001f, "0.00"},
        {WIDE, 250, "+250"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::slider_value_text(c.range, c.value), c.text) << c.value;
}

TEST(InspectorSlider, DraggingTheExposureKnobToTheRightEndGivesOneAndHoldsTheSlider) {
    SliderFixture f;
    auto row = slider_row(txt::SLIDER_LABELS[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value_text, "0.00");
    EXPECT_EQ(row->value_colour, ui::color::HINT) << "a value of exactly 0 is dimmed";

    // The press lands where the value already is, so holding the slider is checked before any
    // value has changed.
    f.press(row->at(0.5f));
    EXPECT_TRUE(f.h.app().develop().state().slider_active);
    // A held slider keeps following the pointer after it leaves the track, and the value stops at
    // the end of the range: exactly 1.0, with no tolerance needed.
    ImGui::GetIO().MousePos = ImVec2(row->track_right + 40, row->y);  // past the end of the track
    f.h.frame();
    EXPECT_TRUE(f.h.app().develop().state().slider_active);
    EXPECT_EQ(f.h.app().adjustments_of(f.photo).brightness, 1.0f);
    EXPECT_GT(f.h.app().edits().generation, 0u);
    ASSERT_TRUE(f.h.app().develop().state().last_adjust_edit);
    // Exact equality works because the harness clock moves only when a test advances it.
    EXPECT_EQ(*f.h.app().develop().state().last_adjust_edit, f.h.clock.now);
    f.release();
    EXPECT_FALSE(f.h.app().develop().state().slider_active);
    // The earlier row holds copies from before the drag, so it is read again for the new text and
    // colour.
    row = slider_row(txt::SLIDER_LABELS[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value_text, "+1.00");
    EXPECT_NE(row->value_colour, ui::color::HINT);
    // Only the current photo changed.
    EXPECT_EQ(f.h.app().edits().adjustments.size(), 1u);
}

TEST(InspectorSlider, ClickAtTheMiddleAndDoubleClickSetZeroAndRemoveTheEntry) {
    SliderFixture f;
    auto contrast = slider_row(txt::SLIDER_LABELS[5]);
    ASSERT_TRUE(contrast);
    f.h.click(contrast->at(0.8f));
    // The toolkit puts the pointer on whole points, a fraction of a step off 0.8 of the track.
    const float stored = f.h.app().adjustments_of(f.photo).contrast;
    // 0.8 of the track is -100 + 200 * 0.8 = 60; the tolerance of one step allows for the
    // pointer's rounding.
    EXPECT_NEAR(stored, 60.0f, 1.0f);
    EXPECT_EQ(stored, std::round(stored)) << "snapped to whole steps";
    EXPECT_EQ(slider_row(txt::SLIDER_LABELS[5])->value_text, ui::slider_value_text(WIDE, stored));

    // A double click anywhere on the track puts it back to 0: the photo has no entry left.
    f.h.double_click(contrast->at(0.3f));
    // Values that are all back at 0 are stored as no entry at all, so the map's keys are the
    // photos that really have adjustments.
    EXPECT_EQ(f.h.app().edits().adjustments.count(f.photo), 0u);
    EXPECT_EQ(slider_row(txt::SLIDER_LABELS[5])->value_text, "0");

    f.h.click(contrast->at(0.5f));
    EXPECT_EQ(f.h.app().edits().adjustments.count(f.photo), 0u) << "a click at the middle gives 0";
}

// The button stays down after the second click of a double click: the frames that follow are not
// a drag, the value stays 0 until the release, and the next press drags again.
TEST(InspectorSlider, DoubleClickHeldDownKeepsZeroUntilReleased) {
    // A new fixture for each hold length, so no button state or click timing carries over from the
    // previous round.
    for (const int held_frames : {1, 3, 8}) {
        SliderFixture f;
        const auto contrast = slider_row(txt::SLIDER_LABELS[5]);
        ASSERT_TRUE(contrast);
        f.h.click(contrast->at(0.8f));
        // A precondition: starting from 0, the checks after the double click would pass even if it
        // did nothing.
        ASSERT_GT(f.h.app().adjustments_of(f.photo).contrast, 50.0f);
        // Pressed where the pointer's own value is far from 0 (about -60).
        f.h.double_click(contrast->at(0.2f), held_frames);
        EXPECT_EQ(f.h.app().edits().adjustments.count(f.photo), 0u) << "held " << held_frames << " frames";
        EXPECT_EQ(slider_row(txt::SLIDER_LABELS[5])->value_text, "0") << held_frames;
        f.h.click(contrast->at(0.8f));
        EXPECT_GT(f.h.app().adjustments_of(f.photo).contrast, 50.0f) << "a later press moves it again";
    }
}

// Setting 0 over 0 is not an edit: no change is counted, no edit time is noted and no entry
// appears.
TEST(InspectorSlider, DoubleClickingASliderAtZeroChangesNothing) {
    SliderFixture f;
    const auto tint = slider_row(txt::SLIDER_LABELS[7]);
    ASSERT_TRUE(tint);
    f.h.double_click(tint->at(0.5f));
    EXPECT_EQ(f.h.app().edits().generation, 0u);
    EXPECT_FALSE(f.h.app().develop().state().last_adjust_edit);
    EXPECT_TRUE(f.h.app().edits().adjustments.empty());
}

TEST(InspectorSlider, ResetIsDisabledAtZeroAndClearsEverythingOtherwise) {
    SliderFixture f;
    // Shown in the loupe so that the adjusted preview of the grid does not push the button down.
    f.h.app().set_view(ViewMode::Loupe);
    f.h.frame();
    // The position is taken once and used for both clicks, so the button must not move when the
    // adjustments arrive in between.
    const ImVec2 reset = centre_of(std::string(txt::RESET_ADJUSTMENTS));
    EXPECT_EQ(ui::text_log().find(txt::RESET_ADJUSTMENTS)->color, ui::color::HINT);
    f.h.click(reset);
    EXPECT_EQ(f.h.app().edits().generation, 0u) << "disabled: nothing happens";

    // Two different values are set, so a reset that cleared just one slider would leave the entry
    // behind and fail below.
    AdjustParams values;
    values.brightness = 0.5f;
    values.dehaze = -20;
    f.h.app().set_adjustments(f.photo, values);
    f.h.frame();
    EXPECT_EQ(ui::text_log().find(txt::RESET_ADJUSTMENTS)->color, ui::color::PRIMARY);
    f.h.click(reset);
    // One more frame, so that the rows read below are drawn from the cleared values.
    f.h.frame();
    EXPECT_EQ(f.h.app().edits().adjustments.count(f.photo), 0u);
    EXPECT_TRUE(f.h.app().develop().state().full_renders.empty());
    EXPECT_EQ(slider_row(txt::SLIDER_LABELS[12])->value_text, "0");
}

TEST(InspectorSlider, WithoutAPhotoTheSectionShowsADash) {
    Harness h;
    h.set_photos({});
    h.frame();
    EXPECT_FALSE(h.drew(std::string(txt::SLIDER_LABELS[0])));
    EXPECT_TRUE(h.drew(std::string(txt::MISSING)));
}

TEST(InspectorRating, StarsAndSwatchesToggleThroughTheCullingActions) {
    Harness h;
    const auto photo = h.set_photos({"a.jpg"})[0];
    // Starting from three stars and label 3 lets the test cover both halves of the toggle:
    // clicking the photo's own value clears it, clicking another one replaces it.
    h.edit_record(photo, [](ImageMeta& m) {
        m.stars = 3;
        m.color = label_from_number(3);
    });
    unfold_only(h.app(), {ui::SECTION_ID_RATING});
    h.frame();
    h.frame();
    const auto* sub = ui::text_log().find(txt::SUB_COLOUR_LABEL);
    ASSERT_NE(sub, nullptr);
    const float left = sub->min.x;
    // The stars are 28 wide, 2 apart, in the row just above the sub-heading; the swatches fill the
    // row just below it.
    const float star_y = sub->min.y - 6 - 4 - 6 - 14;
    // Star n has its centre at left + (n - 1) * 30 + 14, the 30 being 28 of star and 2 of gap.
    // Star 3 is therefore at left + 74 and star 5 at left + 134.
    h.click(ImVec2(left + 2 * 30 + 14, star_y));
    EXPECT_EQ(h.app().edits().metas.at(photo).stars, 0) << "the photo's own rating goes back to 0";
    h.click(ImVec2(left + 4 * 30 + 14, star_y));
    EXPECT_EQ(h.app().edits().metas.at(photo).stars, 5);

    const float avail = ImGui::FindWindowByName("##inspector")->ContentRegionRect.GetWidth();
    // Five swatches share the width with four gaps of 7.5, which make the 30 taken off. With 280
    // available a swatch is 50 wide and the next starts 57.5 further on. Index 2 is label 3 and
    // index 3 is label 4.
    const float swatch_w = (avail - 30) / 5;
    const float swatch_y = sub->max.y + 6 + 13;
    h.click(ImVec2(left + 2 * (swatch_w + 7.5f) + swatch_w / 2, swatch_y));
    EXPECT_FALSE(h.app().edits().metas.at(photo).color) << "clicking the photo's own label removes it";
    h.click(ImVec2(left + 3 * (swatch_w + 7.5f) + swatch_w / 2, swatch_y));
    EXPECT_EQ(h.app().edits().metas.at(photo).color, label_from_number(4));

    h.click(centre_of(std::string(txt::TAG_BUTTON)));
    h.click(centre_of(std::string(txt::REJECT_BUTTON)));
    EXPECT_TRUE(h.app().edits().metas.at(photo).tagged);
    EXPECT_TRUE(h.app().edits().metas.at(photo).reject);
}

// " a, ,b  ,," splits into " a", " ", "b  " and empty pieces; trimming leaves "a" and "b", and
// blank pieces are dropped. The form's title ends up in the headline field. A form of nothing but
// separators and spaces counts as empty, which is what keeps the apply button disabled.
TEST(InspectorIptc, FormIsTrimmedAndKeywordsSplitAtCommas) {
    IptcForm form;
    form.city = "  Lyon \t";
    form.keywords = " a, ,b  ,,";
    form.title = "   ";
    const IptcData d = ui::iptc_from_form(form);
    EXPECT_EQ(d.city, "Lyon");
    EXPECT_EQ(d.keywords, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(d.headline.empty());
    IptcForm blank;
    blank.keywords = " , ,";
    EXPECT_TRUE(ui::iptc_from_form(blank).all_empty());
}

TEST(InspectorIptc, CityAppliedToTheTaggedPhotosKeepsTheirOtherFields) {
    Harness h;
    const auto photos = h.set_photos({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg"});
    // Tags photos 2 to 5 and leaves the first and last alone. Just the first tagged one already
    // has IPTC data, so the apply step has to merge into an existing record as well as create new
    // ones.
    for (size_t i = 0; i < 4; ++i)
        h.edit_record(photos[i + 1], [i](ImageMeta& m) {
            m.tagged = true;
            if (i == 0) {
                // The IPTC data is optional and has to exist before its fields can be reached
                // through the arrow.
                m.iptc = IptcData{};
                m.iptc->creator = "Ana";
                m.iptc->keywords = {"k"};
                m.iptc->city = "Paris";
            }
        });
    unfold_only(h.app(), {ui::SECTION_ID_IPTC});
    h.app().inspector.iptc_form.city = "  Lyon  ";
    h.frame();
    h.frame();  // a window's first frame lays out differently
    EXPECT_TRUE(h.drew("Photos affichées (6)"));
    h.click(centre_of("Photos taguées (4)"));
    EXPECT_EQ(h.app().inspector.iptc_target, TargetScope::Tagged);
    // The button's count comes from the chosen target, so a frame is drawn after the click before
    // its text is looked up.
    h.frame();
    ASSERT_TRUE(h.drew("Appliquer à 4 photo(s)"));
    // Earlier edits may already have moved the counter, so the difference is what gets checked.
    const uint64_t changes_before = h.app().edits().generation;
    h.click(centre_of("Appliquer à 4 photo(s)"));

    for (size_t i = 1; i <= 4; ++i) {
        const ImageMeta& m = h.app().edits().metas.at(photos[i]);
        ASSERT_TRUE(m.iptc) << i;
        EXPECT_EQ(m.iptc->city, "Lyon");
    }
    // The form's creator and keywords were blank: a blank field leaves the photo's value as it was
    // instead of erasing it.
    const IptcData& kept = *h.app().edits().metas.at(photos[1]).iptc;
    EXPECT_EQ(kept.creator, "Ana");
    EXPECT_EQ(kept.keywords, std::vector<std::string>{"k"});
    EXPECT_EQ(h.app().edits().metas.count(photos[0]), 0u) << "an untagged photo is untouched";
    EXPECT_EQ(h.app().edits().generation - changes_before, 4u) << "one change for each tagged photo";
    // The form is kept; "Vider" empties it.
    EXPECT_EQ(h.app().inspector.iptc_form.city, "  Lyon  ");
    h.click(centre_of(std::string(txt::IPTC_CLEAR)));
    EXPECT_TRUE(h.app().inspector.iptc_form.city.empty());
}

TEST(InspectorIptc, ApplyIsDisabledWithoutTargetOrWithAnEmptyForm) {
    struct Case {
        const char* what;
        TargetScope target;
        std::string city;
        const char* button;
    };
    // Each case breaks one condition and meets the other: a filled form with no photo to take it,
    // then two photos with a city of spaces alone.
    const Case cases[] = {
        {"no tagged photo", TargetScope::Tagged, "Lyon", "Appliquer à 0 photo(s)"},
        {"a blank form", TargetScope::Displayed, "   ", "Appliquer à 2 photo(s)"},
    };
    for (const Case& c : cases) {
        Harness h;
        const auto photos = h.set_photos({"1.jpg", "2.jpg"});
        unfold_only(h.app(), {ui::SECTION_ID_IPTC});
        h.app().inspector.iptc_target = c.target;
        h.app().inspector.iptc_form.city = c.city;
        h.frame();
        h.frame();
        ASSERT_TRUE(h.drew(c.button)) << c.what;
        // The dimmed colour is the visible sign of a disabled button; the click that follows
        // checks that it is also inert.
        EXPECT_EQ(ui::text_log().find(c.button)->color, ui::color::HINT) << c.what;
        h.click(centre_of(c.button));
        EXPECT_TRUE(h.app().edits().metas.empty()) << c.what;
        EXPECT_EQ(h.app().edits().generation, 0u) << c.what;
    }
}

TEST(TargetScopes, PhotosInTheirOrder) {
    Harness h;
    const auto photos = h.set_photos({"a.jpg", "b.jpg", "c.jpg"});
    // The third photo is tagged before the first, yet the expected list starts with the first: the
    // result follows the photos' order and not the order of tagging.
    h.edit_record(photos[2], [](ImageMeta& m) { m.tagged = true; });
    h.edit_record(photos[0], [](ImageMeta& m) { m.tagged = true; });
    h.app().filters.sort = SortOrder::Rating;
    h.edit_record(photos[1], [](ImageMeta& m) { m.stars = 5; });
    h.frame();
    EXPECT_EQ(h.app().target_photos(TargetScope::Tagged), (std::vector<std::string>{photos[0], photos[2]}));
    EXPECT_EQ(h.app().target_photos(TargetScope::Displayed), h.app().nav().visible);
    EXPECT_EQ(h.app().target_photos(TargetScope::Current), std::vector<std::string>{*h.app().current_photo()});
    // The row's labels count what the operations will take.
    EXPECT_EQ(h.app().target_counts().tagged, 2u);
    EXPECT_EQ(h.app().target_counts().displayed, h.app().nav().visible.size());
    EXPECT_EQ(ui::target_scope_label(TargetScope::Tagged, h.app().target_counts()),
              std::string(txt::TARGET_TAGGED) + "2" + std::string(txt::TARGET_COUNT_END));
    // With no photos there is no current one, and the target is an empty list, not a list holding
    // an empty path.
    h.set_photos({});
    EXPECT_TRUE(h.app().target_photos(TargetScope::Current).empty());
}

// Units step by 1024, with one decimal for KB and MB and two for GB. The unit is picked from the
// byte count before rounding: 1073741823 is one byte short of a GB, so it reads "1024.0 MB". A
// format is the upper-cased ending after the last dot of the file name; a dot in a folder name or
// at the start of the name does not count.
TEST(InspectorMetadata, SizesAndFormats) {
    const std::pair<uint64_t, const char*> sizes[] = {
        {0, "0 B"},          {1023, "1023 B"},        {1024, "1.0 KB"},        {1536, "1.5 KB"},
        {1048576, "1.0 MB"}, {3221225472, "3.00 GB"}, {1073741823, "1024.0 MB"},
    };
    for (auto [bytes, text] : sizes) EXPECT_EQ(ui::file_size_text(bytes), text) << bytes;
    const std::pair<const char*, const char*> formats[] = {
        {"/p/IMG_1.cr2", "CR2"}, {"/p/noext", ""}, {"/p/.hidden", ""}, {"/p.d/file", ""}, {"/p/a.b.Jpeg", "JPEG"},
    };
    for (auto [path, format] : formats) EXPECT_EQ(ui::format_text(path), format) << path;
}

TEST(InspectorMetadata, ShowsTheSummaryTheFileSizeAndDashesForWhatIsMissing) {
    testkit::TempDir dir;
    testkit::write_text(dir / "a.jpg", std::string(1536, 'x'));
    // The fake EXIF reader returns an empty summary, so the camera values on screen can come from
    // nowhere but the summary stored below.
    Harness h([](AppServices& s) { s.read_exif = [](const std::string&) { return ExifSummary{}; }; }, true);
    // Only a.jpg was written to the folder; b.nef has a path but no file, which is why its size
    // will be missing.
    const auto photos = h.set_photos({"a.jpg", "b.nef"}, dir.path().string());
    unfold_only(h.app(), {ui::SECTION_ID_METADATA});
    ExifSummary s;
    s.camera = "Canon EOS R5";
    s.f_number = 2.8;
    s.focal_mm = 50.4;
    s.iso = 400;
    s.width = 6000;
    s.height = 4000;
    PhotoAppTestAccess::store_exif_summary(h.app(), photos[0], s);
    h.frame();
    for (const char* text : {"Canon EOS R5", "f/2.8", "50 mm", "400", "6000 × 4000", "1.5 KB", "JPG"})
        EXPECT_TRUE(h.drew(text)) << text;
    // Lens, speed and date are missing.
    size_t dashes = 0;
    // Compares whole texts, so a dash inside a longer text is not counted; each match adds 1.
    for (const auto& t : h.texts()) dashes += t == txt::MISSING;
    EXPECT_EQ(dashes, 3u);

    // The second photo has no summary and no file: only its format is known.
    h.app().select(1);
    h.frame();
    dashes = 0;
    for (const auto& t : h.texts()) dashes += t == txt::MISSING;
    // The section has ten values: seven were shown and three missing for the first photo. Here the
    // format alone is known, which leaves nine dashes.
    EXPECT_EQ(dashes, 9u);
    EXPECT_TRUE(h.drew("NEF"));
}

TEST(InspectorSections, HeadersFoldTheirSectionAndEverySectionStartsUnfolded) {
    {
    // The inner block destroys this harness before the second one is built, as a restart would, so
    // the two do not exist at the same time.
    Harness h;
    h.set_photos({"a.jpg"});
    h.frame();
    h.frame();
    const std::string_view titles[] = {txt::SECTION_HISTOGRAM, txt::SECTION_AI,   txt::SECTION_ADJUSTMENTS,
                                       txt::SECTION_RATING,    txt::SECTION_IPTC, txt::SECTION_METADATA};
    // In order, top to bottom.
    float last_y = -1;
    for (auto t : titles) {
        const auto* p = ui::text_log().find(t);
        ASSERT_NE(p, nullptr) << t;
        EXPECT_GT(p->min.y, last_y) << t;
        last_y = p->min.y;
    }
    EXPECT_TRUE(h.drew(std::string(txt::SLIDER_LABELS[0])));
    EXPECT_TRUE(h.app().view.collapsed_sections.empty());

    h.click(centre_of(std::string(txt::SECTION_ADJUSTMENTS)));
    // at() throws when there is no entry, so this also checks that the click recorded the fold
    // under this section's id.
    EXPECT_TRUE(h.app().view.collapsed_sections.at(ui::SECTION_ID_ADJUSTMENTS));
    EXPECT_FALSE(h.drew(std::string(txt::SLIDER_LABELS[0])));
    EXPECT_FALSE(h.drew(std::string(txt::GROUP_LIGHT)));
    EXPECT_TRUE(h.drew(std::string(txt::SUB_COLOUR_LABEL))) << "the other sections stay";
    // The header is looked up again instead of reusing the old position, since folding may have
    // moved the layout.
    h.click(centre_of(std::string(txt::SECTION_ADJUSTMENTS)));
    EXPECT_TRUE(h.drew(std::string(txt::SLIDER_LABELS[0])));

    }
    // A new application (a restart) starts with every section unfolded.
    Harness again;
    again.set_photos({"a.jpg"});
    again.frame();
    EXPECT_TRUE(again.drew(std::string(txt::SLIDER_LABELS[12])));
}

// The number is padded to three places, so "R  99%" and "V   0%" line up. Blue has no samples at
// all and must give 0% without dividing by zero, while a missing histogram gives a dash.
TEST(InspectorHistogram, MeanTexts) {
    Histogram white;
    white.channels[0][63] = 700 * 700;  // 490,000 samples of 254: the sum needs 64 bits
    white.channels[1][0] = 10;
    EXPECT_EQ(ui::channel_mean_text("R", &white, HistogramChannel::Red), "R  99%");
    EXPECT_EQ(ui::channel_mean_text("V", &white, HistogramChannel::Green), "V   0%");
    EXPECT_EQ(ui::channel_mean_text("B", &white, HistogramChannel::Blue), "B   0%");
    EXPECT_EQ(ui::channel_mean_text("R", nullptr, HistogramChannel::Red), "R —");
}

TEST(InspectorHistogram, PlotStaysInsideItsAreaAndDrawsEveryChannel) {
    Harness h([](AppServices& s) {
        s.load_preview = [](const std::string&) -> Result<RgbaImage> {
            // Half black, half white with a red ramp: the end bins and a spread of red bins.
            RgbaImage img = picture(64, 32);
            for (uint32_t y = 0; y < 32; ++y)
                for (uint32_t x = 0; x < 64; ++x) {
                    // Four bytes per pixel, row by row. Red takes the 64 values 0, 4, ... 252, 32
                    // times each; green and blue hold just 0 and 255, 1024 times each. Widening y
                    // first makes the index arithmetic run in size_t.
                    uint8_t* px = &img.pixels[(size_t{y} * 64 + x) * 4];
                    const uint8_t v = y < 16 ? 0 : 255;
                    px[0] = static_cast<uint8_t>(x * 4);
                    px[1] = px[2] = v;
                    px[3] = 255;
                }
            return img;
        };
        s.read_exif = [](const std::string&) { return ExifSummary{}; };
    }, /*inline_jobs=*/true);
    const auto photo = h.set_photos({"a.jpg"})[0];
    h.frame();
    // The preview is asked for only after the selection has rested this long; without the advance
    // the test clock would stand still and no analysis would follow.
    h.clock.advance(PhotoApp::PREVIEW_REST);
    h.frame();  // the selection has rested: the grid asks for its preview
    h.frame();  // the preview arrives and is analysed
    ASSERT_TRUE(h.app().develop().state().analyses.count(photo));
    // The analysis was found after the last frame was drawn, so one more frame lets the panel draw
    // from it.
    h.frame();
    EXPECT_FALSE(h.drew("R —"));
    const ImGuiWindow* w = ImGui::FindWindowByName("##inspector");
    ASSERT_NE(w, nullptr);
    // The window's draw list mixes the plot with everything else in the inspector, so the plot's
    // vertices are picked out by their fill colour. These values must match the colours the panel
    // uses for red, green and blue.
    const ImU32 fills[] = {ui::rgb(226, 109, 109, 140), ui::rgb(111, 195, 135, 140), ui::rgb(106, 167, 232, 140)};
    const float left = w->ContentRegionRect.Min.x, right = w->ContentRegionRect.Max.x - 14;
    for (ImU32 fill : fills) {
        size_t n = 0;
        for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
            if (v.col != fill) continue;
            ++n;
            EXPECT_GE(v.pos.x, left - 0.01f);
            EXPECT_LE(v.pos.x, right + 0.01f);
        }
        // Without this the bounds above would hold trivially for a channel that was not drawn at
        // all.
        EXPECT_GT(n, 0u) << std::hex << fill;
    }
}
