// The body of the details column's "IA LOCALE" section: the server's status, the model and its
// pull, the resolution sent, the jobs waiting, the console switch and the current photo's AI
// results. Model names and answers are outside texts: drawn as data, never as labels.
#include <algorithm>
#include <cstdio>
#include <string>

#include "ai/vision_models.h"
#include "app/panels/details_sections.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/ui/widgets.h"

namespace tessaron::ui {

namespace {

// Draws the section top to bottom in immediate mode: each row reads its state from app.ai() in the
// current frame and hands a click straight back to it, so no widget state is kept here.
// draw_ai_section leads. It shows the status row first and stops at a download button unless the
// server is Active; otherwise come model, resolution, waiting jobs, console switch and photo
// results. The small helpers reserve layout room with toolkit items and paint over them through
// the window's draw list. For that reason they note the cursor position before the item moves it.
constexpr ImU32 GREEN = rgb(111, 195, 135);
constexpr ImU32 RED = rgb(226, 109, 109);
constexpr ImU32 OPEN_CONSOLE_FILL = rgb(34, 45, 62);
constexpr float INDENT = 14.0f;
constexpr float LABEL_SIZE = 11.5f;
// Parallel to txt::AI_RESOLUTIONS: both are read with the same index, and the loops below run to a
// literal 3, so a new size means changing all of these together.
constexpr uint32_t RESOLUTIONS[] = {512, 768, 1024};

// The toolkit adds its own item spacing after the dummy, so the visible gap is larger than h.
void space(float h) { ImGui::Dummy(ImVec2(0, h)); }
// Moves only the next item: SameLine keeps that item on the dummy's row, 14 points in. Every new
// row that should be indented has to call it again.
void indent() {
    ImGui::Dummy(ImVec2(INDENT, 0));
    ImGui::SameLine(0, 0);
}

// A button drawn by hand: rounded fill, 1-point outline, centred label.
bool drawn_button(const char* id, std::string_view label, float size, ImVec2 box, float radius, ImU32 fill,
                  ImU32 hover_fill, ImU32 outline, ImU32 text) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // A very narrow column makes the caller's width zero or negative, which the toolkit does not
    // accept for a hit area. The corner q and the centring below use the corrected width too.
    box.x = std::max(1.0f, box.x);
    const Hit hit = hit_area(id, box);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + box.x, p.y + box.y);
    dl->AddRectFilled(p, q, hit.hovered ? hover_fill : fill, radius);
    dl->AddRect(p, q, outline, radius, 0, 1.0f);
    const float tw = measure_text(size, label).x;
    draw_text_vcentered(dl, p.x + (box.x - tw) / 2, p.y + box.y / 2, size, text, label);
    return hit.clicked;
}

// One decimal is enough to choose by: 4.66 gives "4.7" after the name.
std::string model_line(const ai::ModelInfo& m) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", m.size_gib);
    return m.name + " (" + size + std::string(txt::AI_GIB);
}

// The closed face of a drop-down whose text is data: drawn over its frame (the toolkit's own face
// would cut a name at "##"), clipped before the arrow. Called with the
// frame's top-left corner and width, once the popup (a window of its own) has ended.
void combo_face(ImVec2 p, float width, std::string_view text) {
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    // The arrow is a square as wide as the frame is high, so a 200-point frame 20 points high
    // clips its text at 180.
    const float arrow = ImGui::GetFrameHeight();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(p, ImVec2(p.x + std::max(1.0f, width - arrow), p.y + ImGui::GetFrameHeight()), true);
    draw_text(dl, ImVec2(p.x + pad.x, p.y + pad.y), text_size::BODY, color::PRIMARY, text);
    dl->PopClipRect();
}

// A selectable row whose text is data. The id must start with "##" so that the toolkit draws none
// of it; the text is then painted at the position noted beforehand, and a "##" inside a name shows
// in full.
bool text_selectable(const std::string& id, std::string_view text, bool selected, ImU32 col = color::PRIMARY) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 s = measure_text(text_size::BODY, text);
    const bool clicked = ImGui::Selectable(id.c_str(), selected, 0, ImVec2(s.x, s.y));
    draw_text(ImGui::GetWindowDrawList(), p, text_size::BODY, col, text);
    return clicked;
}

void status_row(PhotoApp& app) {
    const ai::AiStatus status = app.ai().status();
    // The checking text and neutral dot stand for every status other than Active and Inactive.
    std::string_view text = txt::AI_CHECKING;
    ImU32 dot = color::HINT;
    if (status == ai::AiStatus::Active) {
        text = txt::AI_ACTIVE;
        dot = GREEN;
    } else if (status == ai::AiStatus::Inactive) {
        text = txt::AI_INACTIVE;
        dot = RED;
    }
    indent();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + 5, p.y + 7), 4, dot);
    // The circle went through the draw list, which takes no layout room. This dummy reserves it:
    // the dot spans 1 to 9 of the 14 points and the text starts after them.
    ImGui::Dummy(ImVec2(14, 0));
    ImGui::SameLine(0, 0);
    text_item(text_size::BODY, status == ai::AiStatus::Active ? color::PRIMARY : color::SECONDARY, text);
    // The 10 extra points are 5 on each side of the text, matching the x offset it is drawn at
    // below, so the clickable area is a little wider than the word.
    const float refresh_w = measure_text(text_size::BODY, txt::AI_REFRESH).x + 10;
    // Right-aligns the link with the same margin as the left indent. If the window is too narrow
    // the offset becomes 0, which the toolkit takes as "just after the previous item".
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - refresh_w - INDENT));
    const ImVec2 q = ImGui::GetCursorScreenPos();
    const Hit hit = hit_area("##ai_refresh", ImVec2(refresh_w, ImGui::GetTextLineHeight()));
    draw_text(ImGui::GetWindowDrawList(), ImVec2(q.x + 5, q.y), text_size::BODY,
              hit.hovered ? color::PRIMARY : color::SECONDARY, txt::AI_REFRESH);
    if (hit.hovered) {
        ImGui::BeginTooltip();
        text_item(text_size::BODY, color::PRIMARY, txt::AI_REFRESH_TIP);
        ImGui::EndTooltip();
    }
    if (hit.clicked) app.ai().refresh_server();
}

void model_row(PhotoApp& app, float full) {
    LocalAi& ai = app.ai();
    indent();
    text_item(LABEL_SIZE, color::HINT, txt::AI_MODEL);
    indent();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // full + 28 is the whole available width again; the indent, the 10-point gap and the 50-point
    // pull button come off it. With 300 available, full is 272 and the combo gets 226: 14 + 226 +
    // 10 + 50 = 300.
    ImGui::SetNextItemWidth(std::max(1.0f, full + 28 - INDENT - 60));
    // The preview is left empty because combo_face paints the chosen name over the frame
    // afterwards. The body runs only while the list is open.
    if (ImGui::BeginCombo("##ai_model", "")) {
        bool any = false;
        for (size_t i = 0; i < ai.models().size(); ++i) {
            const ai::ModelInfo& m = ai.models()[i];
            // Models that are not vision models are skipped but still use up their index, so the
            // ids built from i stay distinct. If none is left, the list says so instead of opening
            // empty.
            if (!ai::is_vision_model(m.name)) continue;
            any = true;
            if (text_selectable("##ai_model_" + std::to_string(i), model_line(m), m.name == ai.selected_model()))
                ai.choose_model(m.name);
        }
        if (!any) text_item(text_size::BODY, color::HINT, txt::AI_NO_VISION_MODEL);
        ImGui::EndCombo();
    }
    combo_face(p, full + 28 - INDENT - 60,
               ai.selected_model().empty() ? txt::AI_NO_MODEL : std::string_view(ai.selected_model()));
    ImGui::SameLine(0, 10);
    if (drawn_button("##ai_pull", txt::AI_PULL, 11.0f, ImVec2(50, 22), 4, color::WIDGET, color::WIDGET_HOVER,
                     color::OUTLINE, color::SECONDARY))
        ai.pull_selected_model();
    const ai::PullState& pull = ai.pull();
    // A pull with a current name takes precedence over a failed one, so at most one of the two
    // lines shows. Both end with the same pull_status text.
    if (pull.pull_model_name) {
        indent();
        draw_wrapped_text(text_size::BODY, color::ACCENT,
                             std::string(txt::AI_PULL_LINE) + *pull.pull_model_name + ": " + pull.pull_status);
    } else if (pull.failed_pull_name) {
        // The last pull did not end well: its final text stays until the next pull.
        indent();
        draw_wrapped_text(text_size::BODY, RED,
                             std::string(txt::AI_PULL_LINE) + *pull.failed_pull_name + ": " + pull.pull_status);
    }
}

// Maps a pixel size to its text by position, 768 giving entry 1. A value outside the table gets
// its own wording rather than a wrong entry.
std::string_view resolution_text(uint32_t r) {
    for (size_t i = 0; i < 3; ++i)
        if (RESOLUTIONS[i] == r) return txt::AI_RESOLUTIONS[i];
    return txt::AI_UNKNOWN_RESOLUTION;
}

void resolution_row(PhotoApp& app, float full) {
    LocalAi& ai = app.ai();
    indent();
    text_item(LABEL_SIZE, color::HINT, txt::AI_RESOLUTION);
    ImGui::SameLine(0, 8);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // The label and the 8-point gap come out of full, so the row ends at the same right margin as
    // the wide buttons: with full at 272 and a 60-point label, 14 + 60 + 8 + 204 = 286, which is
    // 14 + 272.
    const float width = std::max(1.0f, full - measure_text(LABEL_SIZE, txt::AI_RESOLUTION).x - 8);
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##ai_resolution", "")) {
        for (size_t i = 0; i < 3; ++i)
            if (text_selectable("##ai_res_" + std::to_string(i), txt::AI_RESOLUTIONS[i],
                                ai.resolution() == RESOLUTIONS[i]))
                ai.set_resolution(RESOLUTIONS[i]);
        ImGui::EndCombo();
    }
    combo_face(p, width, resolution_text(ai.resolution()));
}

// Adds nothing, not even the separator, when there is no current photo, no record for it, or
// neither a description nor an overall rating. A comment or a partial score without the overall
// rating is therefore not shown.
void photo_results(PhotoApp& app) {
    const auto photo = app.current_photo();
    if (!photo) return;
    const auto it = app.edits().metas.find(*photo);
    if (it == app.edits().metas.end()) return;
    const ImageMeta& m = it->second;
    if (!m.ai_description && !m.ai_rating_overall) return;
    space(8);
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 6));
    space(4);
    if (m.ai_description) {
        indent();
        text_item(10.5f, color::HINT, txt::AI_DESCRIPTION);
        indent();
        draw_wrapped_text(LABEL_SIZE, color::PRIMARY, *m.ai_description);
        space(4);
    }
    if (m.ai_rating_overall) {
        indent();
        text_item(text_size::BODY, color::STAR_GOLD,
                  std::string(txt::STAR) + " " + std::to_string(*m.ai_rating_overall) + std::string(txt::AI_RATING_OUT_OF));
        ImGui::SameLine(0, 8);
        // The two partial scores are optional even when the overall one is set; an absent one
        // reads as 0.
        text_item(text_size::BODY, color::HINT,
                  std::string(txt::AI_ARTISTIC) + std::to_string(m.ai_rating_artistic.value_or(0)) + "  " +
                      std::string(txt::AI_TECHNICAL) + std::to_string(m.ai_rating_technical.value_or(0)));
        if (m.ai_rating_comment) {
            indent();
            draw_wrapped_text(text_size::SMALL, color::SECONDARY, *m.ai_rating_comment);
        }
        space(4);
    }
}

}  // namespace

void draw_ai_section(PhotoApp& app) {
    LocalAi& ai = app.ai();
    // Width between two margins of 14, one INDENT on each side. It can go negative in a narrow
    // column, so the rows and drawn_button clamp what they derive from it.
    const float full = ImGui::GetContentRegionAvail().x - 28;
    space(4);
    status_row(app);
    space(6);
    // Anything but Active ends the section here, so results already stored for the photo are
    // hidden too while the server is being checked or is down.
    if (ai.status() != ai::AiStatus::Active) {
        indent();
        if (drawn_button("##ai_download", txt::AI_DOWNLOAD, text_size::BUTTON, ImVec2(full, 26), 5, color::WIDGET,
                         color::WIDGET_HOVER, color::OUTLINE, color::ACCENT))
            ai.open_ollama_download();
        space(16);
        return;
    }
    model_row(app, full);
    space(4);
    resolution_row(app, full);
    space(8);
    const uint32_t waiting = ai.pending_jobs();
    if (waiting > 0) {
        indent();
        text_item(text_size::BODY, color::ACCENT,
                  std::string(txt::AI_WAITING) + std::to_string(waiting) + std::string(txt::AI_JOBS_WAITING));
        space(4);
    }
    indent();
    // Read once, so the fill, outline and text agree within the frame and the click flips the
    // state that was drawn. While open, the hover fill equals the normal one, so hovering changes
    // nothing.
    const bool open = ai.console_open();
    if (drawn_button("##ai_console_switch", txt::AI_CONSOLE_BUTTON, text_size::BUTTON, ImVec2(full, 26), 5,
                     open ? OPEN_CONSOLE_FILL : color::WIDGET, open ? OPEN_CONSOLE_FILL : color::WIDGET_HOVER,
                     open ? color::ACCENT : color::OUTLINE, open ? color::ACCENT : color::SECONDARY))
        ai.set_console_open(!open);
    photo_results(app);
    space(12);
}

}  // namespace tessaron::ui
