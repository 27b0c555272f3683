// The shortcut sheet "Raccourcis clavier" (? and F1): every row of the key table, grouped as the
// table groups them, each with its keys in key caps, what it does and, when it does not act in
// every view, the views where it does. Drawn from the table the key map dispatches from, so the
// sheet cannot promise a key that does nothing.
#include <imgui.h>

#include <string>
#include <vector>

#include "app/photo_app.h"
#include "app/state/key_table.h"
#include "app/ui/draw.h"
#include "app/ui/key_caps.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/windows/windows.h"

namespace tessaron::ui {

namespace {

constexpr float ROW_HEIGHT = 22.0f;
constexpr float CAPS_WIDTH = 170.0f;  // the keys' column; the widest row holds three caps
constexpr float DESCRIPTION_WIDTH = 400.0f;
constexpr float CAP_GAP = 4.0f;

// One line of the sheet: the keys of one or more rows of the same group that say the same thing
// (the thumbnails' size: Ctrl++, Ctrl+- and Ctrl+wheel).
struct SheetLine {
    std::vector<std::string> caps;
    std::string_view description;
    uint8_t views = IN_ALL;
};

std::vector<SheetLine> lines_of(KeyGroup group) {
    std::vector<SheetLine> lines;
    for (const KeyBinding& b : key_bindings()) {
        if (b.group != group) continue;
        if (lines.empty() || lines.back().description != b.description) lines.push_back({{}, b.description, b.views});
        for (const KeyChord& c : b.chords)
            if (c.key != 0 && c.on_sheet) lines.back().caps.push_back(chord_text(c));
    }
    return lines;
}

std::string views_note(uint8_t views) {
    if (views == IN_ALL) return {};
    std::string note(txt::KEY_VIEWS_OPEN);
    const uint8_t bits[] = {IN_GRID, IN_LOUPE, IN_COMPARE};
    bool first = true;
    for (size_t i = 0; i < std::size(bits); ++i) {
        if (!(views & bits[i])) continue;
        if (!first) note += txt::KEY_VIEWS_SEPARATOR;
        note += txt::KEY_VIEW_NAMES[i];
        first = false;
    }
    return note + std::string(txt::KEY_VIEWS_CLOSE);
}

void draw_group(KeyGroup group) {
    text_item(text_size::HEADING, color::PRIMARY, txt::KEY_GROUP_TITLES[static_cast<size_t>(group)]);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (const SheetLine& line : lines_of(group)) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float cy = p.y + ROW_HEIGHT / 2;
        float x = p.x;
        for (const std::string& cap : line.caps) x += draw_key_cap(dl, x, cy, text_size::SMALL, color::PRIMARY, cap) + CAP_GAP;
        // Caps wider than their column push the description on rather than under it.
        float tx = std::max(p.x + CAPS_WIDTH, x + CAP_GAP);
        draw_text_vcentered(dl, tx, cy, text_size::BODY, color::SECONDARY, line.description);
        tx += measure_text(text_size::BODY, line.description).x + 6;
        if (const std::string note = views_note(line.views); !note.empty())
            draw_text_vcentered(dl, tx, cy, text_size::SMALL, color::HINT, note);
        ImGui::Dummy(ImVec2(CAPS_WIDTH + DESCRIPTION_WIDTH, ROW_HEIGHT));
    }
    ImGui::Dummy(ImVec2(0, 6));
}

}  // namespace

void draw_shortcut_sheet(PhotoApp& app) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    const std::string title(txt::WINDOW_SHORTCUTS);
    if (ImGui::Begin(title.c_str(), &app.dialogs.show_shortcuts,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize)) {
        draw_window_shadow();
        // Two columns: where to go and what to see; what to decide and the tools.
        ImGui::BeginGroup();
        draw_group(KeyGroup::navigation);
        draw_group(KeyGroup::views);
        ImGui::EndGroup();
        ImGui::SameLine(0, 24);
        ImGui::BeginGroup();
        draw_group(KeyGroup::decisions);
        draw_group(KeyGroup::tools);
        ImGui::EndGroup();
    }
    ImGui::End();
}

}  // namespace tessaron::ui
