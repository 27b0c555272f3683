// The inspector's "AJUSTEMENTS" section: thirteen slider rows in three groups, the adjusted
// preview while the grid is shown, the "Auto" toggle and "Réinitialiser". Edits go through
// PhotoApp::set_adjustments once all rows are drawn; "Auto" goes through DevelopRenders.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/develop/shown_picture.h"
#include "app/panels/details_sections.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "develop/render_names.h"

namespace tessaron::ui {

namespace {

constexpr float VALUE_GAP = 10.0f;  // between the track and the value box
constexpr float KNOB_RADIUS = 5.0f;
constexpr float PREVIEW_MAX_HEIGHT = 180.0f;
constexpr float RESET_HEIGHT = 26.0f;
constexpr float AUTO_HEIGHT = 26.0f;

struct Row {
    float AdjustParams::*field;
    SliderRange range;
};

// In the order of the labels in the text table; a group label comes before rows 0, 6 and 10.
constexpr std::array<Row, 13> ROWS = {{
    {&AdjustParams::brightness, {-1, 1}},
    {&AdjustParams::highlights, {}},
    {&AdjustParams::shadows, {}},
    {&AdjustParams::whites, {}},
    {&AdjustParams::blacks, {}},
    {&AdjustParams::contrast, {}},
    {&AdjustParams::temperature, {}},
    {&AdjustParams::tint, {}},
    {&AdjustParams::vibrance, {}},
    {&AdjustParams::saturation, {}},
    {&AdjustParams::texture, {}},
    {&AdjustParams::clarity, {}},
    {&AdjustParams::dehaze, {}},
}};

std::string_view group_before(size_t row) {
    switch (row) {
        case 0: return txt::GROUP_LIGHT;
        case 6: return txt::GROUP_COLOUR;
        case 10: return txt::GROUP_PRESENCE;
        default: return {};
    }
}

// The track position 0..1 of a value; values outside the range (from a sidecar) sit at an end,
// and one that is not a number at the middle.
float fraction_of(const SliderRange& range, float value) {
    if (std::isnan(value)) return 0.5f;
    return std::clamp((value - range.min) / (range.max - range.min), 0.0f, 1.0f);
}

// One row. Returns whether it changed `value`.
bool slider_row(PhotoApp& app, size_t index, std::string_view label, const SliderRange& range, float& value) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    const float track_w = std::max(60.0f, avail - SLIDER_LABEL_WIDTH - 64.0f);
    const float track_x = p.x + SLIDER_LABEL_WIDTH;
    const float cy = p.y + SLIDER_ROW_HEIGHT / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    draw_text_vcentered(dl, p.x, cy, text_size::SMALL, color::SECONDARY, label);

    ImGui::SetCursorScreenPos(ImVec2(track_x, p.y));
    ImGui::PushID(static_cast<int>(index));
    const Hit hit = hit_area("##track", ImVec2(track_w, SLIDER_ROW_HEIGHT));
    const bool held = ImGui::IsItemActive();
    // Set by a double click until the button is let go: the press that stays down after it is not
    // a drag, or the pointer's value would come back on the next frame.
    const ImGuiID reset_key = ImGui::GetID("##reset_held");
    ImGuiStorage* storage = ImGui::GetStateStorage();
    if (hit.double_clicked) storage->SetBool(reset_key, true);
    else if (!held) storage->SetBool(reset_key, false);
    const bool reset_held = storage->GetBool(reset_key);
    ImGui::PopID();

    const float old = value;
    if (held) {
        app.develop().hold_slider();
        const float t = (ImGui::GetIO().MousePos.x - track_x) / track_w;
        if (!reset_held) value = slider_moved_value(range, value, t);
    }
    // A double click puts the value back to 0; it wins over the press that came with it.
    if (hit.double_clicked) value = 0.0f;

    // Track: a line, the mark at 0, the bar from 0 to the value, the knob.
    const float x0 = track_x, x1 = track_x + track_w;
    dl->AddRectFilled(ImVec2(x0, cy - 1.5f), ImVec2(x1, cy + 1.5f), color::OUTLINE, 1.5f);
    const float zero_x = x0 + track_w * fraction_of(range, 0.0f);
    const float knob_x = x0 + track_w * fraction_of(range, value);
    dl->AddRectFilled(ImVec2(std::min(zero_x, knob_x), cy - 1.5f), ImVec2(std::max(zero_x, knob_x), cy + 1.5f),
                      color::ACCENT);
    dl->AddLine(ImVec2(zero_x, cy - 5), ImVec2(zero_x, cy + 5), color::HINT, 1.0f);
    dl->AddCircleFilled(ImVec2(knob_x, cy), KNOB_RADIUS, hit.hovered || held ? color::PRIMARY : color::SECONDARY, 16);

    // Value box.
    const ImVec2 box(x1 + VALUE_GAP, p.y + 2);
    dl->AddRectFilled(box, ImVec2(box.x + SLIDER_VALUE_WIDTH, p.y + SLIDER_ROW_HEIGHT - 2), color::DARKEST, 3.0f);
    const std::string text = slider_value_text(range, value);
    const float tw = measure_text(text_size::SMALL, text).x;
    draw_text_vcentered(dl, box.x + (SLIDER_VALUE_WIDTH - tw) / 2, cy, text_size::SMALL,
                        value == 0.0f ? color::HINT : color::PRIMARY, text);

    ImGui::SetCursorScreenPos(p);
    ImGui::Dummy(ImVec2(avail, SLIDER_ROW_HEIGHT));
    return std::memcmp(&old, &value, sizeof old) != 0;
}

// "Auto", full width: lit while the photo shows the values it set (a press puts back those it
// replaced), inert while they are being worked out.
void auto_button(PhotoApp& app, const std::string& photo) {
    const bool on = app.develop().auto_on(photo);
    const bool pending = app.develop().auto_pending(photo);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const Hit hit = hit_area("##auto_adjustments", ImVec2(w, AUTO_HEIGHT));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + w, p.y + AUTO_HEIGHT);
    const ImU32 fill = on ? color::SELECTION : (hit.hovered && !pending ? color::WIDGET_HOVER : color::WIDGET);
    dl->AddRectFilled(p, q, fill, 4.0f);
    dl->AddRect(p, q, on ? color::ACCENT : color::OUTLINE, 4.0f, 0, 1.0f);
    const float tw = measure_text(text_size::BUTTON, txt::AUTO_ADJUST).x;
    draw_text_vcentered(dl, p.x + (w - tw) / 2, p.y + AUTO_HEIGHT / 2, text_size::BUTTON,
                        pending ? color::HINT : color::PRIMARY, txt::AUTO_ADJUST);
    if (hit.clicked && !pending) app.develop().press_auto(photo);
}

// The small adjusted picture of the current photo while the grid is shown.
void adjusted_preview(PhotoApp& app, const std::string& photo) {
    const ShownPicture picture = shown_picture(app, photo, PictureUse::inspector);
    if (picture.wants_preview) app.images().request_preview(photo);
    const Texture* shown = picture.texture;
    if (!shown) return;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float s = std::min(avail / static_cast<float>(shown->width), PREVIEW_MAX_HEIGHT / static_cast<float>(shown->height));
    const float w = static_cast<float>(shown->width) * s, h = static_cast<float>(shown->height) * s;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 a(p.x + (avail - w) / 2, p.y);
    ImGui::GetWindowDrawList()->AddImage(shown->id, a, ImVec2(a.x + w, a.y + h));
    ImGui::Dummy(ImVec2(avail, h + 4));
}

}  // namespace

float slider_value_at(const SliderRange& range, float t) {
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const float step = range.step();
    const float raw = range.min + (range.max - range.min) * t;
    const float snapped = std::round(raw / step) * step;
    // The snapped value stays within the range (rounding may step just past an end), and a
    // snapped zero is a plain 0, never -0.
    const float v = std::clamp(snapped, range.min, range.max);
    return v == 0.0f ? 0.0f : v;
}

float slider_moved_value(const SliderRange& range, float old, float t) {
    const float v = slider_value_at(range, t);
    // A value that is not a number (from a sidecar) is always replaced by a move.
    if (std::isnan(old) || std::fabs(v - old) > range.step() / 2) return v;
    return old;
}

std::string slider_value_text(const SliderRange& range, float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, range.wide() ? "%.0f" : "%.2f", static_cast<double>(value));
    std::string text = buf;
    // Whether the shown digits are all zero: such a value reads 0 (or 0.00), without a sign.
    const bool zero_digits = text.find_first_of("123456789") == std::string::npos && std::isfinite(value);
    if (zero_digits) return range.wide() ? "0" : "0.00";
    if (value > 0) text = "+" + text;
    return text;
}

void draw_adjustments_section(PhotoApp& app, const std::optional<std::string>& photo) {
    if (!photo) return missing_body();
    const AdjustParams start = app.adjustments_of(*photo);
    AdjustParams values = start;
    for (size_t i = 0; i < ROWS.size(); ++i) {
        if (const std::string_view group = group_before(i); !group.empty()) {
            ImGui::Dummy(ImVec2(0, 2));
            text_item(text_size::SMALL, color::HINT, group);
        }
        slider_row(app, i, txt::SLIDER_LABELS[i], ROWS[i].range, values.*(ROWS[i].field));
    }
    if (app.nav().mode == ViewMode::Grid && !values.is_zero()) adjusted_preview(app, *photo);
    // Below the rows, so that they keep their place whether or not the section offers "Auto".
    auto_button(app, *photo);
    ImGui::Dummy(ImVec2(0, 2));
    if (panel_button("##reset_adjustments", txt::RESET_ADJUSTMENTS, !values.is_zero(),
                     ImGui::GetContentRegionAvail().x, RESET_HEIGHT))
        values = AdjustParams{};
    // Compared bit for bit: a value that is not a number does not count as a change every frame.
    if (!same_render_values(values, start)) app.set_adjustments(*photo, values);
    draw_settings_clipboard(app, *photo);
}

}  // namespace tessaron::ui
