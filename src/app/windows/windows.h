#pragma once
// The floating windows over the main window. Each window's drawing lives in the file named after it.

namespace tessaron {
class PhotoApp;
}

namespace tessaron::ui {

// "Affichage": the caption template of the grid's cards.
void draw_display_options_window(PhotoApp& app);

// ---- Transfers ----
// "Copier / Déplacer", "Exporter en JPEG", "Renommer par lot" and "Ingest".
void draw_copy_move_window(PhotoApp& app);
void draw_export_window(PhotoApp& app);
void draw_rename_window(PhotoApp& app);
void draw_ingest_window(PhotoApp& app);
// The collapsible "Variables disponibles" block of the template fields.
void draw_variables_help();

}  // namespace tessaron::ui
