// The inspector's "IPTC (LOT)" section: a batch form, independent of the current photo, applied to
// the photos of the chosen target.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "app/panels/details_sections.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/target_scope.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

// Edits a form that lives in app.inspector, so its text survives between frames and changes of
// photo. Each frame the fields are drawn first, then the form is turned into trimmed IptcData and
// the target into a list of paths. Those two results decide whether the apply button is enabled
// and are exactly what a click passes on.
constexpr float LABEL_WIDTH = 74.0f;
constexpr float BUTTON_HEIGHT = 26.0f;

// Strips blanks from both ends and keeps those inside: "  Paris " has its first letter at 2 and
// its last at 6, so 5 characters are copied. Text made only of blanks gives an empty string.
std::string trimmed(std::string_view s) {
    const char* blanks = " \t\r\n\f\v";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

IptcData iptc_from_form(const IptcForm& form) {
    IptcData d;
    d.creator = trimmed(form.creator);
    d.copyright = trimmed(form.copyright);
    d.headline = trimmed(form.title);
    d.caption = trimmed(form.caption);
    d.city = trimmed(form.city);
    d.country = trimmed(form.country);
    // Splits at commas, dropping empty pieces and keeping order and duplicates: "sea, , sky,"
    // gives "sea" and "sky". The last piece has no comma, so substr runs to the end and the loop
    // stops after handling it.
    std::string_view rest = form.keywords;
    while (true) {
        const size_t comma = rest.find(',');
        std::string piece = trimmed(rest.substr(0, comma));
        if (!piece.empty()) d.keywords.push_back(std::move(piece));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return d;
}

void draw_iptc_section(PhotoApp& app) {
    IptcForm& form = app.inspector.iptc_form;
    // The order must match txt::IPTC_LABELS, as one index picks both the label and the string
    // edited in place.
    std::string* fields[] = {&form.creator, &form.copyright, &form.title, &form.caption,
                             &form.keywords, &form.city,     &form.country};
    for (size_t i = 0; i < 7; ++i) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float h = ImGui::GetFrameHeight();
        draw_text_vcentered(ImGui::GetWindowDrawList(), p.x, p.y + h / 2, text_size::SMALL, color::SECONDARY,
                            txt::IPTC_LABELS[i]);
        ImGui::SetCursorScreenPos(ImVec2(p.x + LABEL_WIDTH, p.y));
        // Measured after the cursor moved past the label, so LABEL_WIDTH is not subtracted again.
        ImGui::SetNextItemWidth(std::max(40.0f, ImGui::GetContentRegionAvail().x));
        // All seven inputs share one label; the pushed index is what keeps their focus and editing
        // state apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::InputText("##iptc", fields[i]);
        ImGui::PopID();
    }
    text_item(text_size::SMALL, color::HINT, txt::IPTC_KEYWORDS_HINT);
    ImGui::Dummy(ImVec2(0, 2));
    target_scope_row("##iptc_target", app.inspector.iptc_target, app.target_counts());
    ImGui::Dummy(ImVec2(0, 4));

    // Taken after the fields are drawn, so this frame's typing counts. The number on the button is
    // the size of the very list handed to apply_iptc.
    const std::vector<std::string> targets = app.target_photos(app.inspector.iptc_target);
    const IptcData data = iptc_from_form(form);
    const std::string apply_text =
        std::string(txt::IPTC_APPLY) + std::to_string(targets.size()) + std::string(txt::IPTC_APPLY_END);
    const float avail = ImGui::GetContentRegionAvail().x;
    const float clear_w = 64.0f;
    const bool apply = panel_button("##iptc_apply", apply_text, !targets.empty() && !data.all_empty(), avail - clear_w - 8,
                                    BUTTON_HEIGHT);
    ImGui::SameLine(0, 8);
    const bool clear = panel_button("##iptc_clear", txt::IPTC_CLEAR, true, clear_w, BUTTON_HEIGHT);
    ImGui::Dummy(ImVec2(0, 4));
    if (apply) app.apply_iptc(targets, data);
    // Empties the texts only; the chosen target is stored outside the form and stays.
    if (clear) form = IptcForm{};
}

}  // namespace tessaron::ui
