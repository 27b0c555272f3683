#pragma once
// The floating windows over the main window. Each window's drawing lives in the file named after it.

namespace tessaron {
class PhotoApp;
}

namespace tessaron::ui {

// "Affichage": the caption template of the grid's cards.
void draw_display_options_window(PhotoApp& app);

}  // namespace tessaron::ui
