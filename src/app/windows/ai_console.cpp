// "Console IA": every exchange with the model, its prompt's first line, the answer as it streams
// in, the outcome and the duration. Answers and file names are outside texts: drawn as data only.
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/windows/windows.h"

namespace tessaron {

namespace {

constexpr ImU32 GREEN = ui::rgb(111, 195, 135);
constexpr ImU32 RED = ui::rgb(226, 109, 109);
constexpr float RESPONSE_SIZE = 11.5f;

ConsoleEntry* newest_pending(std::vector<ConsoleEntry>& log, std::string_view file) {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->pending && it->file == file) return &*it;
    return nullptr;
}

}  // namespace

void console_receive(std::vector<ConsoleEntry>& log, const ai::ConsoleMessage& m) {
    if (ConsoleEntry* e = newest_pending(log, m.file)) {
        e->response = m.response;
        if (!m.pending) {
            e->pending = false;
            e->duration_ms = m.duration_ms;
            e->is_error = m.is_error;
        }
    } else {
        log.push_back({m.duration_ms, m.time, m.file, m.prompt, m.response, m.is_error, m.pending});
    }
    if (log.size() > CONSOLE_MAX) log.erase(log.begin(), log.begin() + static_cast<long>(log.size() - CONSOLE_MAX));
}

void console_close_pending(std::vector<ConsoleEntry>& log, std::string_view file, bool is_error) {
    if (ConsoleEntry* e = newest_pending(log, file)) {
        e->pending = false;
        e->is_error = e->is_error || is_error;
    }
}

}  // namespace tessaron

namespace tessaron::ui {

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

// A text that wraps at the window's width, drawn as data. Only its lines inside the window's clip
// rectangle are drawn: an answer of a quarter of a megabyte would pass the toolkit's limit of
// vertices per window if it were drawn whole (the toolkit draws wrapped text without skipping
// the lines out of sight).
void wrapped_text(float size, ImU32 col, std::string_view text) {
    ImFont* font = ImGui::GetFont();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float line_h = size;  // one line of text at this size
    const float scale = size / font->FontSize;
    const ImVec4 clip = ImGui::GetWindowDrawList()->_ClipRectStack.back();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const char* s = text.data();
    const char* end = text.data() + text.size();
    float y = p.y;
    float widest = 0;
    size_t lines = 0;
    while (s < end || lines == 0) {
        const char* line_end = s < end ? font->CalcWordWrapPositionA(scale, s, end, width) : end;
        if (line_end == s && s < end) line_end = s + 1;  // at least one character per line
        const char* lf = static_cast<const char*>(memchr(s, '\n', static_cast<size_t>(line_end - s)));
        const char* stop = lf ? lf : line_end;
        if (y + line_h >= clip.y && y <= clip.w) dl->AddText(font, size, ImVec2(p.x, y), col, s, stop);
        if (lines < 4) widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0, s, stop).x);
        s = lf ? lf + 1 : line_end;
        while (!lf && s < end && *s == ' ') ++s;  // the space a line was wrapped at
        y += line_h;
        ++lines;
        if (s >= end) break;
    }
    const ImVec2 sz(std::min(widest, width), y - p.y);
    text_log().record(text, col, p, sz);
    ImGui::Dummy(ImVec2(width, std::max(sz.y, size)));
}

// Texts one after the other on one row.
void row_text(float size, ImU32 col, std::string_view text, bool first = false) {
    if (!first) ImGui::SameLine(0, 0);
    text_item(size, col, text);
}

}  // namespace

void draw_ai_wrapped_text(float size, ImU32 col, std::string_view text) { wrapped_text(size, col, text); }

void draw_console_window(PhotoApp& app) {
    ai::AiState& ai = app.ai();
    ImGui::SetNextWindowSize(ImVec2(700, 400), ImGuiCond_FirstUseEver);
    const std::string title = std::string(txt::WINDOW_AI_CONSOLE) + "##ai_console";
    if (!ImGui::Begin(title.c_str(), &ai.console_open)) {
        ImGui::End();
        return;
    }
    const float body = text_size::BODY;
    const uint32_t waiting = ai.worker ? ai.worker->pending_jobs() : 0;
    if (waiting > 0) {
        row_text(body, color::ACCENT, std::string(txt::AI_WAITING) + std::to_string(waiting) +
                                          std::string(txt::CONSOLE_WAITING_END), true);
    } else {
        row_text(body, GREEN, txt::CONSOLE_IDLE, true);
    }
    const float clear_w = measure_text(body, txt::CONSOLE_CLEAR).x + 16;
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - clear_w));
    if (ImGui::Button("Effacer##ai_console_clear", ImVec2(clear_w, 0))) app.console_log.clear();
    text_log().record(txt::CONSOLE_CLEAR, color::PRIMARY, ImGui::GetItemRectMin(), ImGui::GetItemRectSize());
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 6));

    ImGui::BeginChild("##ai_console_log", ImVec2(0, 0), false);
    // Follows the end while scrolled to the bottom.
    const bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
    for (const ConsoleEntry& e : app.console_log) {
        if (e.pending)
            row_text(body, color::ACCENT, txt::CONSOLE_PENDING, true);
        else if (e.is_error)
            row_text(body, RED, txt::CONSOLE_ERROR, true);
        else
            row_text(body, GREEN, txt::CONSOLE_DONE, true);
        std::string stamp(" [");
        stamp.append(e.time).append("] ");
        row_text(body, color::HINT, stamp);
        row_text(body, color::HINT, e.file);
        if (e.duration_ms) {
            std::string d(" ");
            d.append(txt::CONSOLE_DURATION).append(console_duration(*e.duration_ms));
            row_text(body, color::HINT, d);
        }
        std::string prompt(txt::CONSOLE_PROMPT);
        prompt.append(first_line(e.prompt));
        wrapped_text(body, color::ACCENT, prompt);
        wrapped_text(RESPONSE_SIZE, e.is_error ? RED : color::PRIMARY, e.response);
        if (e.pending) text_item(body, color::ACCENT, txt::CONSOLE_CURSOR);
        ImGui::Dummy(ImVec2(0, 6));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 6));
    }
    if (at_bottom) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace tessaron::ui
