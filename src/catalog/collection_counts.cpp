/*
 * Tallies photos by their marks, adding and removing through one routine; a removal must pass the
 * record as it was when added, or the counts drift.
 */
#include "catalog/collection_counts.h"

namespace tessaron {

namespace {

void count(CollectionCounts& c, const ImageMeta* m, int sign) {
    // Stops at zero, where the unsigned count would wrap.
    auto bump = [sign](size_t& n) { n = sign > 0 ? n + 1 : (n > 0 ? n - 1 : 0); };
    if (!m) {
        bump(c.unrated);
        return;
    }
    // Counts overlap: a rejected 5-star photo is in both `kept` and `rejected`, one with 2 stars
    // in neither `kept` nor `unrated`.
    if (m->stars >= 4) bump(c.kept);
    if (m->stars == 0) bump(c.unrated);
    if (m->tagged) bump(c.tagged);
    if (m->reject) bump(c.rejected);
}

}  // namespace

void CollectionCounts::add(const ImageMeta* record) { count(*this, record, +1); }

void CollectionCounts::remove(const ImageMeta* record) { count(*this, record, -1); }

CollectionCounts count_collections(const std::vector<ImageEntry>& photos, const MetaMap& metas,
                                   const BurstGroups& bursts) {
    CollectionCounts c;
    for (const auto& p : photos) {
        auto it = metas.find(p);
        c.add(it == metas.end() ? nullptr : &it->second);
    }
    c.bursts = bursts.burst_count();
    return c;
}

}  // namespace tessaron
