#pragma once
// The decisions on a photo drawn over its picture: the reject cross, the stars, the colour label
// and the tag mark, on a small dark plate. The loupe and each comparison slot draw it in their
// bottom-left corner, so the decisions stay in sight while the photo is judged.
#include <imgui.h>

#include <string>

namespace tessaron {
struct ImageMeta;
class PhotoApp;
}

namespace tessaron::ui {

// Draws the plate with its bottom-left corner at `corner`, nothing when the photo has no decision
// (`meta` null or empty of marks). Returns the plate's width (0 when nothing was drawn).
float draw_decision_marks(ImDrawList* dl, const ImageMeta* meta, ImVec2 corner);
// The same for the photo at `path`, from the catalog's records.
float draw_decision_marks(ImDrawList* dl, const PhotoApp& app, const std::string& path, ImVec2 corner);

}  // namespace tessaron::ui
