// Burst groups: photos whose capture times follow each other by less than a second.
#include <algorithm>

#include "app/photo_app.h"

namespace tessaron {

namespace {

// Consecutive photos closer than this belong to the same burst.
constexpr uint64_t BURST_GAP_MS = 1000;

// While EXIF summaries stream in, groups are rebuilt at most this often.
constexpr std::chrono::nanoseconds BURST_THROTTLE{500'000'000};

}  // namespace

void PhotoApp::maybe_recompute_bursts() {
    if (!exif_changed) return;
    const auto now = services.now();
    if (now - last_burst_compute < BURST_THROTTLE) return;
    exif_changed = false;
    last_burst_compute = now;
    recompute_bursts();
    if (group_bursts) refresh_visible();
}

void PhotoApp::recompute_bursts() {
    // The photos with a capture time, in list order.
    struct Timed {
        int64_t ms;
        size_t index;  // into `photos`
    };
    std::vector<Timed> timed;
    timed.reserve(photos.size());
    for (size_t i = 0; i < photos.size(); ++i) {
        auto it = exif_summaries.find(photos[i]);
        if (it != exif_summaries.end() && it->second.capture_ms) timed.push_back({*it->second.capture_ms, i});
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

    // The groups are rebuilt twice a second while summaries arrive, and differ little from one
    // time to the next: the vectors, strings and map nodes of the previous groups are reused
    // rather than freed and allocated again for every photo.
    bursts.resize(starts.size());
    std::unordered_map<std::string, size_t> spare_nodes;
    spare_nodes.swap(burst_of);
    burst_of.reserve(timed.size());
    for (size_t g = 0; g < starts.size(); ++g) {
        const size_t begin = starts[g], end = g + 1 < starts.size() ? starts[g + 1] : timed.size();
        std::vector<std::string>& group = bursts[g];
        group.resize(end - begin);
        for (size_t k = begin; k < end; ++k) {
            const std::string& path = photos[timed[k].index];
            group[k - begin] = path;
            if (!spare_nodes.empty()) {
                auto node = spare_nodes.extract(spare_nodes.begin());
                node.key() = path;
                node.mapped() = g;
                burst_of.insert(std::move(node));
            } else {
                burst_of.emplace(path, g);
            }
        }
    }
}

}  // namespace tessaron
