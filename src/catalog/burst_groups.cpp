#include "catalog/burst_groups.h"

#include <algorithm>

namespace tessaron {

const std::vector<std::string>* BurstGroups::burst_of(const std::string& path) const {
    auto it = group_of.find(path);
    if (it == group_of.end() || it->second >= groups.size() || groups[it->second].size() < 2) return nullptr;
    return &groups[it->second];
}

bool BurstGroups::is_leader(const std::string& path) const {
    auto it = group_of.find(path);
    return it != group_of.end() && it->second < groups.size() && !groups[it->second].empty() &&
           groups[it->second].front() == path;
}

size_t BurstGroups::burst_count() const {
    size_t n = 0;
    for (const auto& g : groups) n += g.size() >= 2;
    return n;
}

void group_bursts(const std::vector<ImageEntry>& photos,
                  const std::unordered_map<std::string, ExifSummary>& summaries, BurstGroups& out) {
    // The photos with a capture time, in list order.
    struct Timed {
        int64_t ms;
        size_t index;  // into `photos`
    };
    std::vector<Timed> timed;
    timed.reserve(photos.size());
    for (size_t i = 0; i < photos.size(); ++i) {
        auto it = summaries.find(photos[i]);
        if (it != summaries.end() && it->second.capture_ms) timed.push_back({*it->second.capture_ms, i});
    }
    // Stable: equal times keep the list's order, which is path order.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });

    // Where each group starts in `timed`. The gap is measured between consecutive photos, not
    // from the first photo of the group, so a long burst chains. Sorted ascending, the gap is
    // never negative; computed unsigned, capture times far apart cannot overflow.
    std::vector<size_t> starts;
    for (size_t i = 0; i < timed.size(); ++i) {
        const uint64_t gap = static_cast<uint64_t>(timed[i].ms) - static_cast<uint64_t>(i ? timed[i - 1].ms : 0);
        if (i == 0 || gap >= BURST_GAP_MS) starts.push_back(i);
    }

    // The vectors, strings and map nodes of the previous groups are reused rather than freed and
    // allocated again for every photo.
    out.groups.resize(starts.size());
    std::unordered_map<std::string, size_t> spare_nodes;
    spare_nodes.swap(out.group_of);
    out.group_of.reserve(timed.size());
    for (size_t g = 0; g < starts.size(); ++g) {
        const size_t begin = starts[g], end = g + 1 < starts.size() ? starts[g + 1] : timed.size();
        std::vector<std::string>& group = out.groups[g];
        group.resize(end - begin);
        for (size_t k = begin; k < end; ++k) {
            const std::string& path = photos[timed[k].index];
            group[k - begin] = path;
            if (!spare_nodes.empty()) {
                auto node = spare_nodes.extract(spare_nodes.begin());
                node.key() = path;
                node.mapped() = g;
                out.group_of.insert(std::move(node));
            } else {
                out.group_of.emplace(path, g);
            }
        }
    }
}

}  // namespace tessaron
