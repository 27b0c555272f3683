#pragma once
// The window's fixed panels. Each panel's drawing lives in the file named after it; where they go
// is ui/layout.h's.
#include <imgui.h>

#include <string>

#include "app/ui/layout.h"

namespace tessaron {
class PhotoApp;
}

namespace tessaron::ui {

void draw_header(PhotoApp& app, const Rect& r);
void draw_status_bar(PhotoApp& app, const Rect& r);
void draw_filmstrip(PhotoApp& app, const Rect& r);
void draw_sidebar(PhotoApp& app, const Rect& r);
void draw_inspector(PhotoApp& app, const Rect& r);
void draw_toolbar(PhotoApp& app, const Rect& r);
void draw_central(PhotoApp& app, const Rect& r);

// The photo menu of the card of `path` (its secondary-click menu): the file actions, then the
// local-AI actions (`photo_menu_ai_half`, panels/photo_menu_ai.cpp). Drawn inside the open popup.
void photo_menu(PhotoApp& app, const std::string& path);
void photo_menu_ai_half(PhotoApp& app, const std::string& path);

}  // namespace tessaron::ui
