#pragma once
// The window's fixed panels. Each panel's drawing lives in the file named after it.
#include <imgui.h>

namespace tessaron {
class PhotoApp;
}

namespace tessaron::ui {

struct Rect {
    ImVec2 min;
    ImVec2 max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

// Panels take their strips in a fixed order, each from what the ones before left: header (top, 44),
// status bar (bottom, 28), filmstrip (bottom, 124), sidebar (left, 260), inspector (right, 320),
// toolbar (top, 40), and the central area gets the rest.
struct PanelLayout {
    Rect header, status, filmstrip, sidebar, inspector, toolbar, central;
};
PanelLayout compute_layout(ImVec2 display);

// A borderless, fixed window covering `r`. Always pair with end_panel().
void begin_panel(const char* id, const Rect& r, ImU32 fill, ImVec2 margin, bool scroll = false);
void end_panel();

void draw_header(PhotoApp& app, const Rect& r);
void draw_status_bar(PhotoApp& app, const Rect& r);
void draw_filmstrip(PhotoApp& app, const Rect& r);
void draw_sidebar(PhotoApp& app, const Rect& r);
void draw_inspector(PhotoApp& app, const Rect& r);
void draw_toolbar(PhotoApp& app, const Rect& r);
void draw_central(PhotoApp& app, const Rect& r);

}  // namespace tessaron::ui
