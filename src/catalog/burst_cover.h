#pragma once
// What the card standing for a whole burst shows: the best decision among its frames, so that a
// burst whose first frame was rejected still shows the 5-star frame it holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/image_meta.h"
#include "catalog/sidecar_store.h"

namespace tessaron {

struct BurstCover {
    // The best frame's marks: the frame kept (not rejected) with the most stars, the earliest
    // among equals; the first frame when every frame is rejected.
    uint8_t stars = 0;
    std::optional<ColorLabel> color;
    bool tagged = false;  // any frame is tagged
    size_t rejected = 0;  // frames rejected, out of `frames`
    size_t frames = 0;
    // The whole burst is rejected only when every one of its frames is.
    bool all_rejected() const { return frames > 0 && rejected == frames; }
};

BurstCover burst_cover(const std::vector<std::string>& frames, const MetaMap& metas);

}  // namespace tessaron
