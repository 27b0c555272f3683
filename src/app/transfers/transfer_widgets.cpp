/*
 * Draws the pieces the transfer windows share, with Dear ImGui: the window frame, ring and box
 * marks, headings, a folder row and the progress panel. They keep no state between frames: what
 * they show comes from their arguments and TransferDesk's status. A click goes back as a return
 * value, a flipped bool or a call to the desk, whose effect on the status shows once a later
 * drain() has taken it in.
 */
#include "app/transfers/transfer_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/transfers/transfer_desk.h"
#include "app/ui/widgets.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "common/utf8.h"

namespace tessaron::ui {

// Centred only when the window appears, so it can be dragged afterwards. ImGui wants its End()
// from the caller even when this returns false.
bool begin_transfer_window(std::string_view title, bool* open) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    const std::string t(title);
    return ImGui::Begin(t.c_str(), open,
                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
}

namespace {

// A mark (ring or box) and its label, one click-sensitive area.
bool marked_label(const char* id, std::string_view label, bool on, bool ring) {
    const float radius = 6.0f, size = text_size::BODY;
    const ImVec2 text = measure_text(size, label);
    const float w = radius * 2 + 6 + text.x, h = std::max(radius * 2, text.y) + 4;
    // Read before hit_area adds its item, which moves the cursor; the mark and label are painted
    // from this corner.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const Hit hit = hit_area(id, ImVec2(w, h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c(p.x + radius, p.y + h / 2);
    const ImU32 rim = on ? color::ACCENT : color::OUTLINE;
    if (ring) {
        dl->AddCircle(c, radius, rim, 16, 1.2f);
        if (on) dl->AddCircleFilled(c, radius - 2.5f, color::ACCENT, 16);
    } else {
        dl->AddRect(ImVec2(c.x - radius, c.y - radius), ImVec2(c.x + radius, c.y + radius), rim, 2.0f, 0, 1.2f);
        if (on) dl->AddRectFilled(ImVec2(c.x - radius + 3, c.y - radius + 3), ImVec2(c.x + radius - 3, c.y + radius - 3), color::ACCENT, 1.0f);
    }
    // Set by an enclosing BeginDisabled; it wins over hover and the on state in the label's
    // colour.
    const bool disabled = (ImGui::GetCurrentContext()->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
    draw_text_vcentered(dl, p.x + radius * 2 + 6, c.y, size,
                        disabled ? color::HINT : (hit.hovered || on ? color::PRIMARY : color::SECONDARY), label);
    return hit.clicked;
}

}  // namespace

bool radio_choice(const char* id, std::string_view label, bool on) { return marked_label(id, label, on, true); }

// The mark is drawn before the flip, so a click shows in the next frame.
void check_box(const char* id, std::string_view label, bool& value) {
    if (marked_label(id, label, value, false)) value = !value;
}

void heading(std::string_view text) {
    ImGui::Dummy(ImVec2(0, 2));
    text_item(text_size::SMALL, color::HINT, text);
}

std::string counted(std::string_view prefix, size_t n, std::string_view suffix) {
    return std::string(prefix) + std::to_string(n) + std::string(suffix);
}

// Keeps the longest end of `text` that fits `width` behind an ellipsis. When no end fits, the
// ellipsis comes back alone, even if it is wider than `width`.
std::string tail_within(const std::string& text, float width) {
    if (measure_text(text_size::BODY, text).x <= width) return text;
    static constexpr std::string_view ELLIPSIS = "…";
    // Cuts at a character's first byte; the first (longest end) that fits after the ellipsis.
    std::vector<size_t> cuts;
    // Starts at 1, as the whole text is already known to be too wide. UTF-8 continuation bytes
    // (10xxxxxx) are skipped: "aéb" is 4 bytes and gives cuts 1 and 3.
    for (size_t i = 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    const auto fits = [&](size_t cut) {
        return measure_text(text_size::BODY, std::string(ELLIPSIS) + text.substr(cut)).x <= width;
    };
    // The binary search relies on the cuts ascending: a later cut leaves a shorter text, so those
    // that fail come before those that fit.
    const auto it = std::partition_point(cuts.begin(), cuts.end(), [&](size_t cut) { return !fits(cut); });
    return std::string(ELLIPSIS) + (it == cuts.end() ? std::string() : text.substr(*it));
}

void destination_row(TransferDesk& desk, const char* id, const std::optional<std::string>& chosen, TransferFolder which) {
    const bool free = !desk.picker_open();
    if (panel_button(id, txt::PICK_DESTINATION, free && !desk.status().running, 130, ACTION_HEIGHT - 2))
        desk.pick_folder(which);
    ImGui::SameLine(0, 10);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4);
    // The folder takes a slot of its own width, its end shown (the folder's own name matters
    // most; the whole path on hover): the window keeps its size, whatever folder is chosen.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // This is the item IsItemHovered() asks about below; another item added in between would take
    // over the tooltip.
    ImGui::Dummy(ImVec2(DESTINATION_TEXT_WIDTH, ImGui::GetTextLineHeight()));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (!chosen) {
        draw_text(dl, p, text_size::BODY, color::HINT, txt::NO_DESTINATION);
        return;
    }
    // Converted before it is shortened, because tail_within looks for UTF-8 character starts.
    const std::string path = utf8_lossy(*chosen);
    draw_text(dl, p, text_size::BODY, color::PRIMARY, tail_within(path, DESTINATION_TEXT_WIDTH));
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        text_item(text_size::BODY, color::PRIMARY, path);
        ImGui::EndTooltip();
    }
}

void transfer_progress_panel(TransferDesk& desk) {
    const TransferStatus& t = desk.status();
    if (t.running) {
        // A total of 0 would divide by zero. With 3 of 12 done the fraction is 0.25, which fills
        // 80 of the 320 pixels.
        const float fraction = t.total == 0 ? 0.0f : std::min(1.0f, static_cast<float>(t.done) / static_cast<float>(t.total));
        const std::string line = std::to_string(t.done) + " / " + std::to_string(t.total) + "  " + utf8_lossy(t.current);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float w = 320, h = 18;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), color::WIDGET, 4.0f);
        dl->AddRectFilled(p, ImVec2(p.x + w * fraction, p.y + h), color::ACCENT, 4.0f);
        draw_text_vcentered(dl, p.x + 6, p.y + h / 2, text_size::SMALL, color::PRIMARY, line);
        ImGui::Dummy(ImVec2(w, h));
        ImGui::SameLine(0, 10);
        if (panel_button("##transfer_cancel", txt::CANCEL, true, 80, h)) desk.cancel();
    }
    // Outside the running check, since the errors stay until the next job starts.
    if (!t.errors.empty()) {
        text_item(text_size::BODY, color::LABELS[0], counted("", t.errors.size(), txt::ERRORS_END));
        // The newest come first: of 5 errors, indexes 4, 3 and 2 are shown.
        const size_t shown = std::min<size_t>(3, t.errors.size());
        for (size_t i = 0; i < shown; ++i)
            text_item(text_size::SMALL, color::HINT, utf8_lossy(t.errors[t.errors.size() - 1 - i]));
    }
}

}  // namespace tessaron::ui
