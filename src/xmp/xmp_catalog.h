#pragma once
// The per-photo maps an XMP sidecar is made from and merged into, and where a photo's sidecar is.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/sidecar_store.h"
#include "develop/adjust_params.h"

namespace tessaron {

// Full photo path -> develop adjustments; a photo without an entry has all thirteen at 0.
using AdjustMap = std::unordered_map<std::string, AdjustParams>;
// Full photo path -> crop rectangle; a photo without an entry has no crop.
using CropMap = std::unordered_map<std::string, CropRect>;

// The photo's path with its extension replaced by "xmp" (IMG_1.CR2 -> IMG_1.xmp), so a RAW file
// and a JPEG of the same stem share one sidecar. A name without extension gets ".xmp" added.
std::string xmp_sidecar_path(std::string_view photo_path);

}  // namespace tessaron
