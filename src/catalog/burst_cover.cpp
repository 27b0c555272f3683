/*
 * Reduces a burst's frames to one set of marks in a single pass, falling back to the first frame
 * when none is kept.
 */
#include "catalog/burst_cover.h"

namespace tessaron {

BurstCover burst_cover(const std::vector<std::string>& frames, const MetaMap& metas) {
    BurstCover c;
    c.frames = frames.size();
    // Outlives the loop because `best` may point to it.
    const ImageMeta none;
    const ImageMeta* best = nullptr;
    for (const std::string& path : frames) {
        const auto it = metas.find(path);
        const ImageMeta& m = it == metas.end() ? none : it->second;
        // Comes before the reject check, so a rejected frame's tag counts.
        c.tagged = c.tagged || m.tagged;
        if (m.reject) {
            ++c.rejected;
            continue;
        }
        if (!best || m.stars > best->stars) best = &m;
    }
    if (!best && !frames.empty()) {
        const auto it = metas.find(frames.front());
        best = it == metas.end() ? &none : &it->second;
    }
    if (best) {
        c.stars = best->stars;
        c.color = best->color;
    }
    return c;
}

}  // namespace tessaron
