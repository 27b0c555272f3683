#pragma once
// Names of the textures that hold rendered photos. Textures are named by their content, so a
// render's name carries the values it was made with.
#include <string>

#include "develop/adjust_params.h"

namespace tessaron {

// The thirteen values in their order, each in the shortest decimal form that reads back to the
// same float, separated by commas: the text changes whenever a value changes.
std::string adjust_values_text(const AdjustParams& values);

// "manual::lo::" + path + "::" + values: a quick render of the reduced preview copy.
std::string quick_render_name(const std::string& path, const AdjustParams& values);
// "manual::hi::" + path + "::" + values: a full render of the preview.
std::string full_render_name(const std::string& path, const AdjustParams& values);

// Whether a render made with `made_with` shows `current`: the same thirteen floats bit for bit.
// Not AdjustParams' ==, under which a value that is not a number (possible in a sidecar) never
// equals itself, so its render would never match and would be made again every frame.
bool same_render_values(const AdjustParams& made_with, const AdjustParams& current);

}  // namespace tessaron
