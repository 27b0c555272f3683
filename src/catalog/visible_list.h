#pragma once
// The visible list: which photos of the folder the grid shows, and in which order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/burst_groups.h"
#include "catalog/filter_settings.h"
#include "catalog/photo_list.h"
#include "catalog/sidecar_store.h"
#include "info/exif_summary.h"

namespace tessaron {

using ExifMap = std::unordered_map<std::string, ExifSummary>;

// Rebuilds `out` from every photo of the folder (in path order): the filters in `filters`, the
// search over the file name, the IPTC fields (the copyright notice aside), the camera and the
// lens, in any case; with grouping on and any group known, only the first photo of each group;
// then by name (path order), by stars (highest first) or by date (sort_time, oldest first), ties
// in path order. The strings already in `out` are reused.
void build_visible_list(const std::vector<ImageEntry>& photos, const MetaMap& metas, const ExifMap& summaries,
                        const BurstGroups& bursts, const FilterSettings& filters, std::vector<std::string>& out);

// The time the order by date sorts a photo by: its capture time, else its file's modification
// time (both in ms since 1970), else, while its summary has not arrived or holds neither,
// UNKNOWN_TIME, which sorts after every real time.
inline constexpr int64_t UNKNOWN_TIME = INT64_MAX;
int64_t sort_time(const ExifMap& summaries, const std::string& path);

// Whether a record passes the filters that read records (stars, label, reject and tag marks); the
// search and burst grouping aside.
bool passes_record_filters(const ImageMeta& record, const FilterSettings& filters);

// What a change of one photo's record does to a visible list built with `filters`.
enum class VisibleChange {
    none,    // the list stays as it is
    leaves,  // the photo leaves the list (if it was in it); the others keep their order
    rebuild, // anything else: build the list again
};
VisibleChange visible_change(const ImageMeta& before, const ImageMeta& after, const FilterSettings& filters);

// Whether the photo matches `needle`, which must already be lower-cased with utf8_lower.
bool matches_search(const std::string& path, const ImageMeta* meta, const ExifSummary* exif, std::string_view needle);

// Where `path` stands in `list`, if it is there.
std::optional<size_t> position_in(const std::vector<std::string>& list, const std::string& path);

}  // namespace tessaron
