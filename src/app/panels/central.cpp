// The central area: the grid, the loupe or the comparison view, or the empty-state text.
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

void draw_grid(PhotoApp& app, const Rect& r);
void draw_loupe(PhotoApp& app, const Rect& r);
void draw_compare(PhotoApp& app, const Rect& r);

void draw_central(PhotoApp& app, const Rect& r) {
    if (app.nav().visible.empty()) {
        // A window of its own, so that the grid keeps its scroll position underneath.
        begin_panel("##empty", r, color::DARKEST, ImVec2(0, 0));
        // With photos in the folder, the filters hid them all: saying "open a folder" then would
        // be wrong.
        const std::string_view text = app.folder().photos.empty() ? txt::EMPTY_STATE : txt::NO_MATCHING_PHOTO;
        const ImVec2 s = measure_text(text_size::BODY, text);
        draw_text(ImGui::GetWindowDrawList(), ImVec2((r.min.x + r.max.x - s.x) / 2, (r.min.y + r.max.y - s.y) / 2),
                  text_size::BODY, color::SECONDARY, text);
        end_panel();
        return;
    }
    if (app.nav().mode == ViewMode::Grid) {
        draw_grid(app, r);
        // The inspector's histogram and metadata follow the selection.
        if (app.nav().selection && *app.nav().selection < app.nav().visible.size()) {
            const std::string path = app.nav().visible[*app.nav().selection];
            app.images().request_preview_once_rested(path);
            app.request_exif(path);
        }
    } else if (app.nav().mode == ViewMode::Compare) {
        draw_compare(app, r);
    } else {
        draw_loupe(app, r);
    }
}

}  // namespace tessaron::ui
