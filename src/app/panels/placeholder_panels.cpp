// Panels whose contents arrive with later work: the filmstrip and the inspector keep their place
// in the layout, filled with the panel colour.
#include "app/ui/palette.h"
#include "app/panels/panels.h"
#include "app/photo_app.h"

namespace tessaron::ui {

void draw_filmstrip(PhotoApp&, const Rect& r) {
    begin_panel("##filmstrip", r, color::PANEL, ImVec2(8, 8));
    end_panel();
}

void draw_inspector(PhotoApp&, const Rect& r) {
    begin_panel("##inspector", r, color::PANEL, ImVec2(8, 8));
    end_panel();
}

}  // namespace tessaron::ui
