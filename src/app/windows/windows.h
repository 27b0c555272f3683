#pragma once
// The floating windows over the main window. Each window's drawing lives in the file named after it.

#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaron {
class PhotoApp;
}

namespace tessaron::ui {

// "Affichage": the caption template of the grid's cards.
void draw_display_options_window(PhotoApp& app);
// "Raccourcis clavier" (shortcut_sheet.cpp): every key of the key table, grouped; ? and F1 open
// and close it, and so do Escape and its close button.
void draw_shortcut_sheet(PhotoApp& app);

// The transfer windows are declared in app/transfers/transfer_windows.h.
// ---- Local AI (ai_console.cpp) ----
// "Console IA": drawn while the AI console is open; its close button closes it.
void draw_console_window(PhotoApp& app);
// A console duration: "850 ms" below a second, else seconds with one decimal ("12.3 s").
std::string console_duration(uint64_t ms);
// A prompt's first line, without the carriage return before its line feed.
std::string_view first_line(std::string_view prompt);

}  // namespace tessaron::ui
