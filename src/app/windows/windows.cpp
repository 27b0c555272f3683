// The floating windows, drawn after the panels in a fixed order: AI console, copy/move, export,
// batch rename, display options, ingest. A window is drawn while its flag in `dialogs` is set (the
// AI console's flag is LocalAi's).
#include "app/photo_app.h"
#include "app/windows/windows.h"

namespace tessaron {

void PhotoApp::draw_windows() {
    if (dialogs.show_copy_move) ui::draw_copy_move_window(*this);
    if (dialogs.show_export) ui::draw_export_window(*this);
    if (dialogs.show_rename) ui::draw_rename_window(*this);
    if (ai_->console_open()) ui::draw_console_window(*this);
    if (dialogs.show_display_options) ui::draw_display_options_window(*this);
    if (dialogs.show_ingest) ui::draw_ingest_window(*this);
}

}  // namespace tessaron
