// The develop section's clipboard rows: "Copier les réglages" and "Coller les réglages" for the
// current photo, "Inclure le recadrage", and the paste onto the photos of a target row. What they
// do is app/develop/settings_clipboard.{h,cpp}, the same as Ctrl+Shift+C and Ctrl+Shift+V.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/develop/settings_clipboard.h"
#include "app/panels/details_sections.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/target_scope.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

constexpr float BUTTON_HEIGHT = 26.0f;
constexpr float GAP = 8.0f;

// A box and its label, one click-sensitive area; a click flips `value`.
void check_box(const char* id, std::string_view label, bool& value) {
    const float side = 12.0f, size = text_size::SMALL;
    const ImVec2 text = measure_text(size, label);
    const float w = side + 6 + text.x, h = std::max(side, text.y) + 4;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const Hit hit = hit_area(id, ImVec2(w, h));
    if (hit.clicked) value = !value;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 a(p.x, p.y + (h - side) / 2), b(a.x + side, a.y + side);
    dl->AddRect(a, b, value ? color::ACCENT : color::OUTLINE, 2.0f, 0, 1.2f);
    if (value) dl->AddRectFilled(ImVec2(a.x + 3, a.y + 3), ImVec2(b.x - 3, b.y - 3), color::ACCENT, 1.0f);
    draw_text_vcentered(dl, p.x + side + 6, p.y + h / 2, size,
                        hit.hovered || value ? color::PRIMARY : color::SECONDARY, label);
}

// How many photos the target row's choice holds, from the counts the row shows: the photos
// themselves are gathered only when the paste happens.
size_t target_size(const PhotoApp& app, TargetScope scope, const TargetCounts& counts) {
    switch (scope) {
        case TargetScope::Current: return app.current_photo() ? 1 : 0;
        case TargetScope::Displayed: return counts.displayed;
        case TargetScope::Tagged: return counts.tagged;
    }
    return 0;
}

}  // namespace

void draw_settings_clipboard(PhotoApp& app, const std::string& photo) {
    SettingsClipboard& clipboard = app.inspector.settings;
    const bool copied = clipboard.copied.has_value();
    ImGui::Dummy(ImVec2(0, 2));
    const float avail = ImGui::GetContentRegionAvail().x;
    const float half = std::max(40.0f, (avail - GAP) / 2);
    const bool copy = panel_button("##settings_copy", txt::SETTINGS_COPY, true, half, BUTTON_HEIGHT);
    ImGui::SameLine(0, GAP);
    const bool paste = panel_button("##settings_paste", txt::SETTINGS_PASTE, copied, half, BUTTON_HEIGHT);
    check_box("##settings_crop", txt::SETTINGS_INCLUDE_CROP, clipboard.include_crop);
    const TargetCounts counts = app.target_counts();
    target_scope_row("##settings_target", clipboard.scope, counts);
    const size_t n = target_size(app, clipboard.scope, counts);
    const std::string paste_on_text =
        std::string(txt::SETTINGS_PASTE_ON) + std::to_string(n) + std::string(txt::SETTINGS_PASTE_ON_END);
    const bool paste_on = panel_button("##settings_paste_on", paste_on_text, copied && n > 0, avail, BUTTON_HEIGHT);
    ImGui::Dummy(ImVec2(0, 2));
    if (copy) copy_settings(app);
    if (paste) paste_settings(app, {photo});
    if (paste_on) paste_settings(app, app.target_photos(clipboard.scope));
}

}  // namespace tessaron::ui
