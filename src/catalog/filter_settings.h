#pragma once
// What the user asked the grid to show: the filters, the search text, the sort order and burst
// grouping. Panels write these freely; the application rebuilds the visible list once a frame
// when they changed.
#include <cstdint>
#include <string>

namespace tessaron {

enum class RejectMode : uint8_t { All, HideRejected, OnlyRejected };

// The grid's order: by name (path order), by stars (highest first), or by capture time (oldest
// first; the file's modification time stands in for a photo without one). Ties keep path order.
enum class SortOrder : uint8_t { Name, Rating, Date };

struct FilterSettings {
    std::string search;
    bool min_rating_on = false;
    uint8_t min_rating = 1;
    bool label_filter_on = false;
    uint8_t label_filter = 1;
    RejectMode reject_mode = RejectMode::All;
    bool tagged_only = false;
    SortOrder sort = SortOrder::Name;
    bool group_bursts = false;

    bool operator==(const FilterSettings&) const = default;
};

}  // namespace tessaron
