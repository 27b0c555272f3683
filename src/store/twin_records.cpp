#include "store/twin_records.h"

#include <unordered_map>

#include "xmp/xmp_import.h"

namespace tessaron {

namespace {

template <class Map>
std::optional<typename Map::mapped_type> find_copy(const Map& map, const std::string& key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

}  // namespace

const std::unordered_set<std::string>& TwinRecordsToKeep::update(const std::vector<std::string>& photos,
                                                                const MetaMap& metas, const AdjustMap& adjusts,
                                                                const CropMap& crops) {
    bool changed = false;
    if (photos != photos_) {
        // A new list (a folder, a move, a rename): the groups are made again; a photo alone with
        // its sidecar never needs a kept record.
        photos_ = photos;
        std::unordered_map<std::string, size_t> group_of;
        std::vector<std::vector<std::string>> all;
        for (const std::string& p : photos) {
            const auto [it, added] = group_of.try_emplace(xmp_sidecar_path(p), all.size());
            if (added) all.emplace_back();
            all[it->second].push_back(p);
        }
        groups_.clear();
        for (auto& members : all)
            if (members.size() > 1) groups_.push_back(Group{std::move(members), {}, {}, {}, {}, false});
        changed = true;
    }
    for (Group& g : groups_) {
        std::vector<std::optional<ImageMeta>> m;
        std::vector<std::optional<AdjustParams>> a;
        std::vector<std::optional<CropRect>> c;
        for (const std::string& p : g.members) {
            m.push_back(find_copy(metas, p));
            a.push_back(find_copy(adjusts, p));
            c.push_back(find_copy(crops, p));
        }
        if (g.known && m == g.metas && a == g.adjusts && c == g.crops) continue;
        // The group alone is a list of its own: its sidecar, its members in list order.
        g.keep = twin_records_to_keep(g.members, metas, adjusts, crops);
        g.metas = std::move(m);
        g.adjusts = std::move(a);
        g.crops = std::move(c);
        g.known = true;
        changed = true;
    }
    if (changed) {
        keep_.clear();
        for (const Group& g : groups_) keep_.insert(g.keep.begin(), g.keep.end());
    }
    return keep_;
}

}  // namespace tessaron
