#pragma once
// Moving a photo's entry to its new path in the maps and sets keyed by path (a batch rename's
// result followed by the catalog and by the image pipeline).
#include <string>
#include <unordered_set>
#include <utility>

namespace tessaron {

// Moves the entry of `from` to `to` in any map keyed by path.
template <class Map>
void rekey(Map& map, const std::string& from, const std::string& to) {
    auto node = map.extract(from);
    if (node.empty()) return;
    node.key() = to;
    map.insert_or_assign(to, std::move(node.mapped()));
}

inline void rekey_set(std::unordered_set<std::string>& set, const std::string& from, const std::string& to) {
    if (set.erase(from)) set.insert(to);
}

}  // namespace tessaron
