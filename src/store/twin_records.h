#pragma once
// The photos whose record .tessaron.json keeps even when it says nothing (twin_records_to_keep),
// worked out again at each save only for the twins whose values changed since the last one: the
// whole folder's groups and their XMP values made anew for every decision cost more than the rest
// of the save at tens of thousands of photos.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "xmp/xmp_catalog.h"

namespace tessaron {

class TwinRecordsToKeep {
public:
    // What twin_records_to_keep(photos, metas, adjusts, crops) answers, as a set.
    const std::unordered_set<std::string>& update(const std::vector<std::string>& photos, const MetaMap& metas,
                                                  const AdjustMap& adjusts, const CropMap& crops);

private:
    // Photos sharing one XMP sidecar, in list order, with the values their answer was made from.
    struct Group {
        std::vector<std::string> members;
        std::vector<std::optional<ImageMeta>> metas;
        std::vector<std::optional<AdjustParams>> adjusts;
        std::vector<std::optional<CropRect>> crops;
        std::vector<std::string> keep;
        bool known = false;  // `keep` was made from the values above
    };
    std::vector<std::string> photos_;  // the list the groups were made from
    std::vector<Group> groups_;
    std::unordered_set<std::string> keep_;
};

}  // namespace tessaron
