// The status bar: position, file name, progress pills and the shortcut help (its keys in key caps).
#include <iterator>
#include <string>

#include "app/develop/settings_clipboard.h"
#include "app/ui/draw.h"
#include "app/ui/key_caps.h"
#include "app/ui/palette.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"
#include "common/utf8.h"

namespace tessaron::ui {

namespace {

// A progress pill: fully rounded, with its text and a thin accent bar showing done / total.
void progress_pill(ImDrawList* dl, ImVec2 p, float w, const std::string& text, size_t done, size_t total) {
    const float h = 20.0f;
    const ImVec2 q(p.x + w, p.y + h);
    dl->AddRectFilled(p, q, color::WIDGET, 999.0f);
    dl->AddRect(p, q, color::OUTLINE, 999.0f, 0, 1.0f);
    draw_text_vcentered(dl, p.x + 10, p.y + h / 2 - 1, 10.0f, color::SECONDARY, text);
    const float track_x0 = p.x + 10, track_x1 = q.x - 10, y = q.y - 4;
    dl->AddRectFilled(ImVec2(track_x0, y), ImVec2(track_x1, y + 2), color::WIDGET_HOVER);
    const float frac = total ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
    dl->AddRectFilled(ImVec2(track_x0, y), ImVec2(track_x0 + (track_x1 - track_x0) * frac, y + 2), color::ACCENT);
}

}  // namespace

void draw_status_bar(PhotoApp& app, const Rect& r) {
    begin_panel("##status", r, color::DARKEST, ImVec2(14, 0));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float cy = (r.min.y + r.max.y) / 2;
    float x = r.min.x + 14;
    constexpr float size = 11.5f;

    const size_t n = app.nav().selection ? *app.nav().selection + 1 : 0;
    const std::string position = std::to_string(n) + std::string(txt::POSITION_SEPARATOR) + std::to_string(app.nav().visible.size());
    draw_text_vcentered(dl, x, cy, size, color::HINT, position);
    x += measure_text(size, position).x + 10;

    auto separator = [&] {
        dl->AddRectFilled(ImVec2(x, cy - 7), ImVec2(x + 1, cy + 7), color::OUTLINE);
        x += 1 + 10;
    };
    separator();
    // The photo on screen: in a burst opened in the loupe or in the comparison, that may not be
    // the grid's selection.
    if (const std::optional<std::string> shown = app.current_photo()) {
        const std::string_view name = file_name_of(*shown);
        if (is_valid_utf8(name)) {
            draw_text_vcentered(dl, x, cy, size, color::SECONDARY, name);
            x += measure_text(size, name).x + 10;
        }
    }
    separator();

    if (app.images().caches().thumbs_pending_count > 0) {
        const size_t total = app.nav().visible.size();
        const size_t done = total - std::min(total, app.images().caches().thumbs_pending_count);
        const std::string text = std::string(txt::PILL_THUMBNAILS) + std::to_string(done) +
                                 std::string(txt::POSITION_SEPARATOR) + std::to_string(total);
        progress_pill(dl, ImVec2(x, cy - 10), 180.0f, text, done, total);
        x += 180.0f + 10;
    }

    // The running transfer job: its kind and how far it got.
    if (const auto kind = app.transfers().status().running) {
        const std::string_view names[] = {txt::JOB_COPY, txt::JOB_MOVE, txt::JOB_EXPORT, txt::JOB_INGEST};
        const auto& t = app.transfers().status();
        const std::string text = std::string(names[static_cast<size_t>(*kind)]) + " " + std::to_string(t.done) +
                                 std::string(txt::POSITION_SEPARATOR) + std::to_string(t.total);
        progress_pill(dl, ImVec2(x, cy - 10), 180.0f, text, t.done, t.total);
        x += 180.0f + 10;
    }

    auto line = [&](ImU32 colour, const std::string& text) {
        const std::string shown = utf8_lossy(text);
        draw_text_vcentered(dl, x, cy, size, colour, shown);
        x += measure_text(size, shown).x + 10;
    };
    // Why a folder named on the command line or dropped on the window did not open.
    if (!app.open_error().empty()) line(color::LABELS[0], app.open_error());
    // Decisions the writer could not put on disk: red until a retry succeeds.
    const SaverStatus& saved = app.save_status();
    if (saved.state == SaverStatus::State::failed)
        line(color::LABELS[0], std::string(txt::SAVE_FAILED) + saved.error);
    for (const auto& left : saved.left_behind)
        line(color::LABELS[0], std::string(txt::SAVE_LOST_IN) + left.folder + std::string(txt::SAVE_LOST_SEPARATOR) + left.error);
    if (app.folder().sidecars_loading) line(color::HINT, std::string(txt::LOADING_DECISIONS));
    if (const std::string note = settings_note(app); !note.empty()) line(color::SECONDARY, note);
    if (const std::string note = app.history_note(); !note.empty()) line(color::SECONDARY, note);
    // Sidecars that are symbolic links: one line, whichever found them.
    if (!saved.linked.empty() || !app.folder().linked_sidecars.empty()) line(color::LABELS[1], std::string(txt::SIDECAR_SYMLINK));
    // An interrupted rename or move finished when the folder was opened: the first, and how many more.
    if (const auto& recovered = app.folder().recovered; !recovered.empty()) {
        std::string text = std::string(txt::RECOVERED) + recovered[0];
        if (recovered.size() > 1)
            text += std::string(txt::SIDECAR_PROBLEM_MORE) + std::to_string(recovered.size() - 1) +
                    std::string(txt::SIDECAR_PROBLEM_MORE_END);
        line(color::LABELS[1], text);
    }
    // Sidecars read with a problem or left alone: the first, and how many more.
    const auto& problems = app.folder().sidecar_problems;
    const size_t problem_count = problems.size() + saved.warnings.size();
    if (problem_count > 0) {
        std::string text = std::string(txt::SIDECAR_PROBLEM) + (problems.empty() ? saved.warnings[0] : problems[0]);
        if (problem_count > 1)
            text += std::string(txt::SIDECAR_PROBLEM_MORE) + std::to_string(problem_count - 1) +
                    std::string(txt::SIDECAR_PROBLEM_MORE_END);
        line(color::LABELS[1], text);
    }

    // Shortcut help, right-aligned: pairs of a name and its key, the key in a key cap.
    constexpr float GAP = 4.0f, PAIR_GAP = 10.0f;
    constexpr ImU32 KEY_COLOUR = color::SECONDARY;
    float rx = r.max.x - 14;
    constexpr size_t first = std::size(txt::SHORTCUT_HELP);
    for (size_t pair = first / 2; pair-- > 0;) {
        const std::string_view name = txt::SHORTCUT_HELP[2 * pair], key = txt::SHORTCUT_HELP[2 * pair + 1];
        rx -= draw_key_cap(dl, rx, cy, text_size::SMALL, KEY_COLOUR, key, /*right_align=*/true) + GAP;
        draw_text_vcentered(dl, rx, cy, text_size::SMALL, color::HINT, name, /*right_align=*/true);
        rx -= measure_text(text_size::SMALL, name).x + PAIR_GAP;
    }
    // The later keys to its left, a name and its key at a time, as long as they clear what the
    // left part drew: a narrow window shows the help of the keys nearest the first ones.
    constexpr size_t more = std::size(txt::SHORTCUT_HELP_MORE);
    for (size_t pair = more / 2; pair-- > 0;) {
        const std::string_view name = txt::SHORTCUT_HELP_MORE[2 * pair], key = txt::SHORTCUT_HELP_MORE[2 * pair + 1];
        const float key_w = key_cap_width(text_size::SMALL, key), name_w = measure_text(text_size::SMALL, name).x;
        if (rx - key_w - GAP - name_w < x + 12) break;
        rx -= draw_key_cap(dl, rx, cy, text_size::SMALL, KEY_COLOUR, key, /*right_align=*/true) + GAP;
        draw_text_vcentered(dl, rx, cy, text_size::SMALL, color::HINT, name, /*right_align=*/true);
        rx -= name_w + PAIR_GAP;
    }
    end_panel();
}

}  // namespace tessaron::ui
