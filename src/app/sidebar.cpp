// The sidebar: folders, filters and quick collections.
#include "app/palette.h"
#include "app/panels.h"
#include "app/photo_app.h"

namespace tessaron::ui {

void draw_sidebar(PhotoApp&, const Rect& r) {
    begin_panel("##sidebar", r, color::PANEL, ImVec2(0, 0), /*scroll=*/true);
    end_panel();
}

}  // namespace tessaron::ui
