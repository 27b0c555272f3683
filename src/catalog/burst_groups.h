#pragma once
// Burst groups: photos whose capture times follow each other by less than a second.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/photo_list.h"
#include "info/exif_summary.h"

namespace tessaron {

// Consecutive photos closer than this belong to the same burst.
inline constexpr uint64_t BURST_GAP_MS = 1000;

struct BurstGroups {
    // Each group in capture-time order (equal times in path order); photos without a capture
    // time belong to none. Groups of one photo are groups too.
    std::vector<std::vector<std::string>> groups;
    // Photo -> index into `groups`.
    std::unordered_map<std::string, size_t> group_of;

    // The group holding `path` when it has two or more photos; null otherwise.
    const std::vector<std::string>* burst_of(const std::string& path) const;
    // Whether `path` is the first photo of its group.
    bool is_leader(const std::string& path) const;
    // Groups of two or more photos.
    size_t burst_count() const;
};

// Rebuilds `out` from the capture times of `photos` (in path order). The previous contents of
// `out` are reused where they can be: while summaries stream in the groups are rebuilt twice a
// second and differ little from one time to the next.
void group_bursts(const std::vector<ImageEntry>& photos,
                  const std::unordered_map<std::string, ExifSummary>& summaries, BurstGroups& out);

}  // namespace tessaron
