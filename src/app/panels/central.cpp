// The central area: the grid, the loupe or the comparison view, or the empty-state text.
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

void draw_grid(PhotoApp& app, const Rect& r);
void draw_loupe(PhotoApp& app, const Rect& r);

void draw_central(PhotoApp& app, const Rect& r) {
    if (app.nav().visible.empty()) {
        begin_panel("##central", r, color::DARKEST, ImVec2(0, 0));
        const ImVec2 s = measure_text(text_size::BODY, txt::EMPTY_STATE);
        draw_text(ImGui::GetWindowDrawList(), ImVec2((r.min.x + r.max.x - s.x) / 2, (r.min.y + r.max.y - s.y) / 2),
                  text_size::BODY, color::SECONDARY, txt::EMPTY_STATE);
        end_panel();
        return;
    }
    if (app.nav().mode == ViewMode::Grid) {
        draw_grid(app, r);
        // The inspector's histogram and metadata follow the selection.
        if (app.nav().selection && *app.nav().selection < app.nav().visible.size()) {
            const std::string path = app.nav().visible[*app.nav().selection];
            app.request_preview_once_rested(path);
            app.request_exif(path);
        }
    } else {
        draw_loupe(app, r);
    }
}

}  // namespace tessaron::ui
