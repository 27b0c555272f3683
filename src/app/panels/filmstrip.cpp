// The filmstrip strip along the bottom of the window, in the panel colour.
#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "app/ui/palette.h"

namespace tessaron::ui {

void draw_filmstrip(PhotoApp&, const Rect& r) {
    begin_panel("##filmstrip", r, color::PANEL, ImVec2(8, 8));
    end_panel();
}

}  // namespace tessaron::ui
