// Burst groups: photos whose capture times follow each other by less than a second.
#include <algorithm>

#include "app/photo_app.h"

namespace tessaron {

void PhotoApp::maybe_recompute_bursts() {
    if (!exif_changed) return;
    const auto now = services.now();
    if (now - last_burst_compute < std::chrono::milliseconds(500)) return;
    exif_changed = false;
    last_burst_compute = now;
    recompute_bursts();
    if (group_bursts) refresh_visible();
}

void PhotoApp::recompute_bursts() {
    bursts.clear();
    burst_of.clear();
    std::vector<std::pair<const std::string*, int64_t>> timed;
    timed.reserve(photos.size());
    for (const auto& p : photos) {
        auto it = exif_summaries.find(p);
        if (it != exif_summaries.end() && it->second.capture_ms) timed.emplace_back(&p, *it->second.capture_ms);
    }
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string> current;
    int64_t previous = 0;
    auto close_group = [&] {
        if (current.empty()) return;
        const size_t index = bursts.size();
        for (const auto& p : current) burst_of[p] = index;
        bursts.push_back(std::move(current));
        current.clear();
    };
    for (const auto& [path, t] : timed) {
        // The gap is measured between consecutive photos, not from the first of the group.
        const int64_t gap = t >= previous ? t - previous : previous - t;
        if (!current.empty() && gap < 1000) {
            current.push_back(*path);
        } else {
            close_group();
            current.push_back(*path);
        }
        previous = t;
    }
    close_group();
}

}  // namespace tessaron
