/*
 * Builds the labels of the batch target choices and draws them as radio buttons. Each pass of the
 * loop measures its label, places the button, takes the click and then paints, so the clickable
 * area and the drawing share one size. The caller owns the chosen scope, which is written only on
 * a click.
 */
#include "app/ui/target_scope.h"

#include <imgui.h>

#include <algorithm>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

std::string target_scope_label(TargetScope scope, const TargetCounts& counts) {
    switch (scope) {
        case TargetScope::Current:
            return std::string(txt::TARGET_CURRENT);
        case TargetScope::Displayed:
            return std::string(txt::TARGET_DISPLAYED) + std::to_string(counts.displayed) +
                   std::string(txt::TARGET_COUNT_END);
        case TargetScope::Tagged:
            return std::string(txt::TARGET_TAGGED) + std::to_string(counts.tagged) +
                   std::string(txt::TARGET_COUNT_END);
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

void target_scope_row(const char* id, TargetScope& scope, const TargetCounts& counts) {
    ImGui::PushID(id);
    bool first = true;
    for (TargetScope s : {TargetScope::Current, TargetScope::Displayed, TargetScope::Tagged}) {
        const std::string label = target_scope_label(s, counts);
        const float radius = 5.0f, size = text_size::SMALL;
        const ImVec2 text = measure_text(size, label);
        const float w = radius * 2 + 5 + text.x, h = std::max(radius * 2, text.y) + 2;
        // The three choices share one row while they fit; a narrow window wraps them.
        if (!first) {
            ImGui::SameLine(0, 10);
            // SameLine has already moved the cursor beside the previous button, so the width left
            // is that of the current row. A label 60 wide needs 5 * 2 + 5 + 60 = 75, and with less
            // than that the button starts a new line.
            if (ImGui::GetContentRegionAvail().x < w) ImGui::NewLine();
        }
        first = false;
        const ImVec2 p = ImGui::GetCursorScreenPos();
        // The three buttons share the name "##scope", so the scope's value tells their ids apart.
        ImGui::PushID(static_cast<int>(s));
        const Hit hit = hit_area("##scope", ImVec2(w, h));
        ImGui::PopID();
        if (hit.clicked) scope = s;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 c(p.x + radius, p.y + h / 2);
        const bool on = scope == s;
        dl->AddCircle(c, radius, on ? color::ACCENT : color::OUTLINE, 16, 1.2f);
        if (on) dl->AddCircleFilled(c, radius - 2.5f, color::ACCENT, 16);
        draw_text_vcentered(dl, p.x + radius * 2 + 5, c.y, size, hit.hovered || on ? color::PRIMARY : color::SECONDARY,
                            label);
    }
    ImGui::PopID();
}

}  // namespace tessaron::ui
