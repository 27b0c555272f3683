// The details column on the right of the window (draw_inspector), in the panel colour.
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/palette.h"

namespace tessaron::ui {

void draw_inspector(PhotoApp&, const Rect& r) {
    begin_panel("##inspector", r, color::PANEL, ImVec2(8, 8));
    end_panel();
}

}  // namespace tessaron::ui
