#pragma once
// Where the main window's panels and the grid's cards go: pure geometry, shared by the panels
// that draw them and by the key map (Up, Down, PageUp and PageDown move by the grid's columns and
// rows as the frame draws them).
#include <imgui.h>

#include <cstddef>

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
// `toolbar_height` grows past 40 when the toolbar's controls wrap onto more lines. Without
// `side_panels` (Tab) the sidebar and the inspector get no width and the central area their room.
PanelLayout compute_layout(ImVec2 display, float toolbar_height = 40.0f, bool side_panels = true);
// The layout of this frame's window, the toolbar as high as its controls need.
PanelLayout panel_layout(const PhotoApp& app);

// The toolbar's height for this width: one 40-point line, and 32 more for each line its controls
// wrap onto when they do not fit. Measured by the toolbar itself (panels/toolbar.cpp), which
// knows its controls.
float toolbar_height(const PhotoApp& app, float width);

// The grid's card layout: margins around the cards, the gap between columns (part of the column
// pitch), the caption strip below the picture square, and what a row adds to the square besides
// the toolkit's item spacing.
inline constexpr float GRID_MARGIN = 8.0f;
inline constexpr float CELL_GAP = 8.0f;
inline constexpr float CAPTION_STRIP = 26.0f;
inline constexpr float ROW_EXTRA = 28.0f;

// How the grid lays its cards out in the central area `central`: as many columns of the chosen
// thumbnail size as fit, then the cards grown so that the columns fill the width, with no band
// left empty at the right (unless that would make a card taller than the view).
struct GridGeometry {
    size_t columns = 1;        // cards per row, at least 1
    float cell = 0;            // the side of a card's picture square, at least the size chosen
    float row_height = 0;      // from one row's top to the next
    float card_height = 0;     // the picture square and its caption strip
    float view_height = 0;     // the height the rows scroll in
    size_t page_rows = 1;      // rows wholly on screen at once, at least 1
};
GridGeometry grid_geometry(const Rect& central, float thumb_size);
// The thumbnail sizes Ctrl+wheel and Ctrl+plus/minus choose from, in steps of THUMB_STEP.
inline constexpr float MIN_THUMB_SIZE = 120.0f;
inline constexpr float MAX_THUMB_SIZE = 400.0f;
inline constexpr float THUMB_STEP = 20.0f;
// `size` moved by `steps` (negative: smaller) and kept within the range; a size that is not
// finite (a damaged setting) gives the default.
float resized_thumb(float size, float steps);
// The height `rows` rows take: every row advances by the row height, the last one ends with its
// own (the toolkit's item spacing after it does not count).
float grid_content_height(const GridGeometry& g, size_t rows);
// The scroll position that shows the card of `row` whole with the least movement from `scroll`
// (its top wins when the card is taller than the view), within the scroll range of `rows` rows.
float scroll_to_show_row(const GridGeometry& g, size_t row, size_t rows, float scroll);

// A borderless, fixed window covering `r`. Always pair with end_panel().
// `wheel_scrolls` off: a scrolling panel ignores the mouse wheel (the grid while Ctrl is held).
void begin_panel(const char* id, const Rect& r, ImU32 fill, ImVec2 margin, bool scroll = false,
                 bool always_scrollbar = false, bool wheel_scrolls = true);
void end_panel();

}  // namespace tessaron::ui
