#pragma once
// The quick-collection counters of the sidebar, over every photo of the folder (not only the
// visible ones). Counted once when a folder opens, then kept in step with each change, so that
// drawing them costs nothing however large the folder.
#include <cstddef>
#include <vector>

#include "catalog/burst_groups.h"
#include "catalog/sidecar_store.h"

namespace tessaron {

struct CollectionCounts {
    size_t kept = 0;      // 4 or 5 stars
    size_t tagged = 0;
    size_t rejected = 0;
    size_t bursts = 0;    // burst groups of 2 or more photos
    size_t unrated = 0;   // 0 stars, photos without a record included

    // One photo's record (null: the photo has none) joining or leaving the counts. A change of
    // record is remove(old) then add(new).
    void add(const ImageMeta* record);
    void remove(const ImageMeta* record);

    bool operator==(const CollectionCounts&) const = default;
};

// Counts every photo of `photos` afresh.
CollectionCounts count_collections(const std::vector<ImageEntry>& photos, const MetaMap& metas,
                                   const BurstGroups& bursts);

}  // namespace tessaron
