// "Console IA": every exchange with the model, its prompt's first line, the answer as it streams
// in, the outcome and the duration. Answers and file names are outside texts: drawn as data only.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/windows/windows.h"

namespace tessaron::ui {

namespace {

constexpr ImU32 GREEN = ui::rgb(111, 195, 135);
constexpr ImU32 RED = ui::rgb(226, 109, 109);
constexpr float RESPONSE_SIZE = 11.5f;

}  // namespace

std::string console_duration(uint64_t ms) {
    if (ms < 1000) return std::to_string(ms) + " ms";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(ms) / 1000.0);
    return buf;
}

std::string_view first_line(std::string_view prompt) {
    const size_t lf = prompt.find('\n');
    std::string_view line = prompt.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

namespace {

// Lays `text` out in lines of at most `width` at this size, as draw_wrapped_text does, from where
// `w` stopped: the last line is laid out again (the text may have grown inside it), the lines
// before it stay. `w` must have been made from a prefix of `text` at the same width.
void wrap_lines(ConsoleEntryLayout::Wrapped& w, float size, std::string_view text, float width) {
    ImFont* font = ImGui::GetFont();
    const float scale = size / font->FontSize;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* s = begin;
    bool after_wrap = false;
    if (!w.lines.empty()) {
        s = begin + w.lines.back().start;
        after_wrap = w.lines.back().after_wrap;
        w.lines.pop_back();
        while (after_wrap && s < end && *s == ' ') ++s;  // spaces that arrived at a wrap
    }
    do {
        const char* line_end = s < end ? font->CalcWordWrapPositionA(scale, s, end, width) : end;
        if (line_end == s && s < end) line_end = s + 1;  // at least one character per line
        const char* lf = static_cast<const char*>(memchr(s, '\n', static_cast<size_t>(line_end - s)));
        const char* stop = lf ? lf : line_end;
        w.lines.push_back({static_cast<size_t>(s - begin), static_cast<size_t>(stop - begin), after_wrap});
        s = lf ? lf + 1 : line_end;
        after_wrap = !lf;
        while (after_wrap && s < end && *s == ' ') ++s;  // the space a line was wrapped at
    } while (s < end);
    w.bytes = text.size();
    w.widest = 0;
    for (size_t i = 0; i < std::min<size_t>(4, w.lines.size()); ++i)
        w.widest = std::max(w.widest, font->CalcTextSizeA(size, FLT_MAX, 0, begin + w.lines[i].start,
                                                          begin + w.lines[i].stop).x);
}

// Brings `w` up to date with `text` at `width`.
void update_lines(ConsoleEntryLayout::Wrapped& w, float size, std::string_view text, float width) {
    if (w.bytes > text.size()) w = {};
    if (w.lines.empty() || w.bytes != text.size()) wrap_lines(w, size, text, width);
}

// Draws the lines of `w` inside the clip rectangle, the text's top-left corner at `p`.
void draw_lines(const ConsoleEntryLayout::Wrapped& w, float size, ImU32 col, std::string_view text, ImVec2 p,
                float width) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec4 clip = dl->_ClipRectStack.back();
    const float height = static_cast<float>(w.lines.size()) * size;
    if (text_log().enabled) text_log().record(text, col, p, ImVec2(std::min(w.widest, width), height));
    if (p.y + height < clip.y || p.y > clip.w) return;
    const size_t first = clip.y > p.y ? static_cast<size_t>((clip.y - p.y) / size) : 0;
    ImFont* font = ImGui::GetFont();
    for (size_t i = first; i < w.lines.size(); ++i) {
        const float y = p.y + static_cast<float>(i) * size;
        if (y > clip.w) break;
        const auto& line = w.lines[i];
        dl->AddText(font, size, ImVec2(p.x, y), col, text.data() + line.start, text.data() + line.stop);
    }
}

// Texts one after the other on one row, from `x`; returns where the row ends.
float row_part(ImDrawList* dl, float x, float y, float size, ImU32 col, std::string_view text) {
    draw_text(dl, ImVec2(x, y), size, col, text);
    return x + measure_text(size, text).x;
}

void row_text(float size, ImU32 col, std::string_view text, bool first = false) {
    if (!first) ImGui::SameLine(0, 0);
    text_item(size, col, text);
}

std::string prompt_row(const ConsoleEntry& e) {
    std::string prompt(txt::CONSOLE_PROMPT);
    prompt.append(first_line(e.prompt));
    return prompt;
}

// One entry as laid out in the log: its state row, prompt line, answer, the cursor while it is
// pending, and its separator with 6 points on each side. Its parts are spaced as items of the
// toolkit's layout would be, so that an entry drawn and an entry skipped take the same height.
struct EntryGeometry {
    float body, response_size, spacing;
    float prompt_top(const ConsoleEntry&) const { return body + spacing; }
    float response_top(const ConsoleEntry& e) const {
        return prompt_top(e) + static_cast<float>(e.layout.prompt.lines.size()) * body + spacing;
    }
    float cursor_top(const ConsoleEntry& e) const {
        return response_top(e) + static_cast<float>(e.layout.response.lines.size()) * response_size + spacing;
    }
    float separator_top(const ConsoleEntry& e) const {
        return cursor_top(e) + (e.pending ? body + spacing : 0) + 6 + spacing;
    }
    float height(const ConsoleEntry& e) const { return separator_top(e) + spacing + 6; }
};

void draw_entry(const ConsoleEntry& e, const EntryGeometry& g, ImVec2 p, float width) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float body = g.body;
    float x = p.x;
    if (e.pending)
        x = row_part(dl, x, p.y, body, color::ACCENT, txt::CONSOLE_PENDING);
    else if (e.is_error)
        x = row_part(dl, x, p.y, body, RED, txt::CONSOLE_ERROR);
    else if (e.folder_left)
        x = row_part(dl, x, p.y, body, color::HINT, txt::CONSOLE_FOLDER_LEFT);
    else
        x = row_part(dl, x, p.y, body, GREEN, txt::CONSOLE_DONE);
    std::string stamp(" [");
    stamp.append(e.time).append("] ");
    x = row_part(dl, x, p.y, body, color::HINT, stamp);
    x = row_part(dl, x, p.y, body, color::HINT, e.file);
    if (e.duration_ms) {
        std::string d(" ");
        d.append(txt::CONSOLE_DURATION).append(console_duration(*e.duration_ms));
        row_part(dl, x, p.y, body, color::HINT, d);
    }
    draw_lines(e.layout.prompt, body, color::ACCENT, prompt_row(e), ImVec2(p.x, p.y + g.prompt_top(e)), width);
    draw_lines(e.layout.response, g.response_size, e.is_error ? RED : color::PRIMARY, e.response,
               ImVec2(p.x, p.y + g.response_top(e)), width);
    if (e.pending) draw_text(dl, ImVec2(p.x, p.y + g.cursor_top(e)), body, color::ACCENT, txt::CONSOLE_CURSOR);
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float y = p.y + g.separator_top(e);
    dl->AddLine(ImVec2(window->Pos.x, y), ImVec2(window->Pos.x + window->Size.x, y), ImGui::GetColorU32(ImGuiCol_Separator));
}

// The log, drawn from its first entry in view: each entry's lines are laid out once and again
// only when its text grows or the width changes (in the entries' layout caches); a running sum
// of their heights finds the first entry in view without walking the ones above it.
void draw_log(const std::vector<ConsoleEntry>& log) {
    const EntryGeometry g{text_size::BODY, RESPONSE_SIZE, ImGui::GetStyle().ItemSpacing.y};
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    std::vector<float> tops;  // each entry's top, from the list's top; then the end
    tops.reserve(log.size() + 1);
    float y = 0;
    for (const ConsoleEntry& e : log) {
        if (e.layout.width != width) e.layout = {width, {}, {}};
        if (e.layout.prompt.lines.empty()) update_lines(e.layout.prompt, g.body, prompt_row(e), width);
        update_lines(e.layout.response, g.response_size, e.response, width);
        tops.push_back(y);
        y += g.height(e) + g.spacing;
    }
    tops.push_back(y);
    if (log.empty()) return;

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec4 clip = ImGui::GetWindowDrawList()->_ClipRectStack.back();
    // The first entry whose end is below the clip rectangle's top.
    size_t i = static_cast<size_t>(std::upper_bound(tops.begin() + 1, tops.end(), clip.y - origin.y) - tops.begin()) - 1;
    bool last_laid = false;
    for (; i < log.size() && origin.y + tops[i] <= clip.w; ++i) {
        const ImVec2 p(origin.x, origin.y + tops[i]);
        ImGui::SetCursorScreenPos(p);
        draw_entry(log[i], g, p, width);
        ImGui::Dummy(ImVec2(width, g.height(log[i])));
        last_laid = i + 1 == log.size();
    }
    // The last entry gives the list its height (and the place the end is followed to).
    if (!last_laid) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + tops[log.size() - 1]));
        ImGui::Dummy(ImVec2(width, g.height(log.back())));
    }
}

}  // namespace

void draw_console_window(PhotoApp& app) {
    LocalAi& ai = app.ai();
    ImGui::SetNextWindowSize(ImVec2(700, 400), ImGuiCond_FirstUseEver);
    const std::string title = std::string(txt::WINDOW_AI_CONSOLE) + "##ai_console";
    bool open = true;
    const bool shown = ImGui::Begin(title.c_str(), &open);
    if (!open) ai.set_console_open(false);  // its close button
    if (!shown) {
        ImGui::End();
        return;
    }
    const float body = text_size::BODY;
    const uint32_t waiting = ai.pending_jobs();
    if (waiting > 0) {
        row_text(body, color::ACCENT, std::string(txt::AI_WAITING) + std::to_string(waiting) +
                                          std::string(txt::CONSOLE_WAITING_END), true);
    } else {
        row_text(body, GREEN, txt::CONSOLE_IDLE, true);
    }
    const float clear_w = measure_text(body, txt::CONSOLE_CLEAR).x + 16;
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - clear_w));
    const std::string clear_label = std::string(txt::CONSOLE_CLEAR) + "##ai_console_clear";
    if (ImGui::Button(clear_label.c_str(), ImVec2(clear_w, 0))) ai.clear_console();
    text_log().record(txt::CONSOLE_CLEAR, color::PRIMARY, ImGui::GetItemRectMin(), ImGui::GetItemRectSize());
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 6));

    ImGui::BeginChild("##ai_console_log", ImVec2(0, 0), false);
    // Follows the end while scrolled to the bottom.
    const bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
    draw_log(ai.console_log());
    if (at_bottom) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace tessaron::ui
