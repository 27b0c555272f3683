// The main window's panels, drawn in a fixed order into the strips ui::panel_layout gives them.
#include "app/panels/panels.h"
#include "app/photo_app.h"

namespace tessaron {

void PhotoApp::draw_panels() {
    const ui::PanelLayout l = ui::panel_layout(*this);
    ui::draw_header(*this, l.header);
    ui::draw_status_bar(*this, l.status);
    ui::draw_filmstrip(*this, l.filmstrip);
    // Tab hides the side panels: they are not drawn at all, so nothing of them takes the pointer.
    if (!view.side_panels_hidden) {
        ui::draw_sidebar(*this, l.sidebar);
        ui::draw_inspector(*this, l.inspector);
    }
    ui::draw_toolbar(*this, l.toolbar);
    ui::draw_central(*this, l.central);
}

}  // namespace tessaron
