#pragma once
// The transfer windows, each drawn from its own file while its flag in TransferDesk's settings
// is set (PhotoApp::draw_windows): "Copier / Déplacer", "Exporter en JPEG", "Renommer par lot"
// and "Ingest".
namespace tessaron {
class PhotoApp;
}

namespace tessaron::ui {

void draw_copy_move_window(PhotoApp& app);
void draw_export_window(PhotoApp& app);
void draw_rename_window(PhotoApp& app);
void draw_ingest_window(PhotoApp& app);
// The collapsible "Variables disponibles" block of the template fields (rename, ingest, export).
void draw_variables_help();

}  // namespace tessaron::ui
