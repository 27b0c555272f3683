// The floating windows, drawn after the panels in a fixed order: AI console, copy/move, export,
// batch rename, display options, ingest, the shortcut sheet. A window is drawn while its flag is
// set: in `dialogs` for the small ones, in its owner's state for the others (the transfer windows' in
// `transfers().settings()`, the AI console's in LocalAi).
#include "app/photo_app.h"
#include "app/transfers/transfer_windows.h"
#include "app/windows/windows.h"

namespace tessaron {

void PhotoApp::draw_windows() {
    const TransferSettings& transfer_windows = transfers_->settings();
    if (transfer_windows.show_copy_move) ui::draw_copy_move_window(*this);
    if (transfer_windows.show_export) ui::draw_export_window(*this);
    if (transfer_windows.show_rename) ui::draw_rename_window(*this);
    if (ai_->console_open()) ui::draw_console_window(*this);
    if (dialogs.show_display_options) ui::draw_display_options_window(*this);
    if (transfer_windows.show_ingest) ui::draw_ingest_window(*this);
    if (dialogs.show_shortcuts) ui::draw_shortcut_sheet(*this);
}

}  // namespace tessaron
