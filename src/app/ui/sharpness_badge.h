#pragma once
// The sharpest frame of a burst, pointed out where frames are shown (the grid, the filmstrip, the
// comparison), and the comparison's choice of order.
#include <imgui.h>

#include <string>

#include "app/ui/layout.h"

namespace tessaron {
class PhotoApp;
}

namespace tessaron::ui {

// "Plus nette", a small green pill with its bottom-right corner at `corner`, when `path` is the
// sharpest frame of its burst (once every frame of it has been scored). Returns whether it was
// drawn.
bool draw_sharpest_badge(ImDrawList* dl, const PhotoApp& app, const std::string& path, ImVec2 corner,
                         float text_size = 10.0f);

// The comparison's toggle "Trier par netteté", near the top-right corner of `area`: a click orders
// the compared photos sharpest first, another brings back their own order. Call it before the
// area's own pointer handling, so that the click goes to the toggle.
void sharpness_order_toggle(PhotoApp& app, const Rect& area);

}  // namespace tessaron::ui
