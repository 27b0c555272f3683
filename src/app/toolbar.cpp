// The toolbar: search field, filter chips and view options.
#include "app/palette.h"
#include "app/panels.h"
#include "app/photo_app.h"

namespace tessaron::ui {

void draw_toolbar(PhotoApp&, const Rect& r) {
    begin_panel("##toolbar", r, color::DARKEST, ImVec2(14, 8));
    end_panel();
}

void draw_display_options_window(PhotoApp&) {}

}  // namespace tessaron::ui
