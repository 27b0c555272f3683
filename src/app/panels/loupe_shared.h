#pragma once
// What the loupe, the comparison view and the filmstrip share: which region of a photo to draw (its
// crop), the analysis overlays and the crop tool. Which picture: shown_picture (app/develop/).
#include <imgui.h>

#include <optional>
#include <string>

#include "app/develop/shown_picture.h"
#include "app/panels/panels.h"
#include "app/ui/textures.h"
#include "develop/crop_geometry.h"

namespace tessaron {
class PhotoApp;
struct LoupeView;
}

namespace tessaron::ui {

// The region of the picture shown: the photo's crop, or all of it when `whole` or without a usable
// crop.
struct ShownRegion {
    ImVec2 uv0{0, 0}, uv1{1, 1};
    bool cropped = false;
};
ShownRegion shown_region(const PhotoApp& app, const std::string& path, bool whole);

// The blur and clipping overlays that are on, laid over the unclipped image rectangle
// [`image_min`, `image_max`] and clipped to `area`. Equal neighbouring cells of a row are drawn as
// one rectangle.
void draw_overlays(ImDrawList* dl, const PhotoApp& app, const std::string& path, ImVec2 image_min, ImVec2 image_max,
                   const Rect& area);

// The crop tool over the whole image [`image_min`, `image_max`] in `area`: the veil, the frame,
// the thirds, the handles, then the ratio row, "Effacer", "OK", "Annuler" and the hint (items).
void draw_crop_tool(PhotoApp& app, ImVec2 image_min, ImVec2 image_max, const Rect& area);
// The pointer over the crop tool: `pressed` takes a grip, `active` drags it by `delta` points,
// release lets it go.
void crop_pointer(PhotoApp& app, ImVec2 image_min, ImVec2 image_max, bool pressed, bool active, ImVec2 delta);

// A rounded button drawn by hand: `fill` while not hovered, `hover_fill` while hovered; the label
// centred. Returns whether it was clicked.
bool flat_button(const char* id, ImVec2 pos, ImVec2 size, std::string_view label, ImU32 fill, ImU32 hover_fill,
                 ImU32 outline, float rounding, ImU32 text, ImU32 hover_text, float text_size);

// The pointer over a picture area that shows `lv` (the area's invisible button is the last item):
// the wheel zooms about `wheel_pointer` (from the area's centre) or, without one, keeps the pan;
// a drag pans once zoomed in; a double click goes back to fit. The zoom stays within 1 and
// `max_zoom` (the loupe reaches further than MAX_ZOOM when the file has the pixels for it).
void zoom_and_pan_with_pointer(LoupeView& lv, bool hovered, bool active, bool pressed,
                               std::optional<Point2> wheel_pointer, float max_zoom = MAX_ZOOM);

}  // namespace tessaron::ui
