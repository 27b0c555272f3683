#pragma once
// What the user asked the grid to show: the filters, the search text, the sort order and burst
// grouping. Panels write these freely; the application rebuilds the visible list once a frame
// when they changed.
#include <cstdint>
#include <string>

namespace tessaron {

enum class RejectMode : uint8_t { All, HideRejected, OnlyRejected };

struct FilterSettings {
    std::string search;
    bool min_rating_on = false;
    uint8_t min_rating = 1;
    bool label_filter_on = false;
    uint8_t label_filter = 1;
    RejectMode reject_mode = RejectMode::All;
    bool tagged_only = false;
    bool sort_by_rating = false;
    bool group_bursts = false;

    bool operator==(const FilterSettings&) const = default;
};

}  // namespace tessaron
