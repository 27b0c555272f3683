// The visible list: filters, search, sort order and burst leaders applied to all photos.
#include <algorithm>
#include <unordered_set>

#include "app/photo_app.h"
#include "common/utf8.h"

namespace tessaron {

namespace {

bool contains(const std::string& haystack_lower, const std::string& needle_lower) {
    return haystack_lower.find(needle_lower) != std::string::npos;
}

bool matches_search(const std::string& path, const ImageMeta& meta, const ExifSummary* exif, const std::string& needle) {
    const std::string_view name = file_name_of(path);
    if (is_valid_utf8(name) && contains(utf8_lower(name), needle)) return true;
    if (meta.iptc) {
        const IptcData& d = *meta.iptc;
        for (const std::string* f : {&d.creator, &d.caption, &d.headline, &d.city, &d.country})
            if (contains(utf8_lower(*f), needle)) return true;
        for (const auto& k : d.keywords)
            if (contains(utf8_lower(k), needle)) return true;
    }
    if (exif) {
        if (exif->camera && contains(utf8_lower(*exif->camera), needle)) return true;
        if (exif->lens && contains(utf8_lower(*exif->lens), needle)) return true;
    }
    return false;
}

}  // namespace

void PhotoApp::refresh_visible() {
    // 1. The photo to keep selected.
    const std::optional<std::string> keep = current_photo();
    // 2. Burst leaders, when grouping applies.
    std::unordered_set<std::string_view> leaders;
    const bool leaders_only = group_bursts && !bursts.empty();
    if (leaders_only)
        for (const auto& g : bursts)
            if (!g.empty()) leaders.insert(g.front());
    // 3. The search text, lower-cased once.
    const std::string needle = utf8_lower(search);
    static const ImageMeta default_meta;
    // 4. The filter test, in list order.
    std::vector<std::string> kept;
    kept.reserve(photos.size());
    for (const auto& p : photos) {
        auto mit = metas.find(p);
        const ImageMeta& m = mit != metas.end() ? mit->second : default_meta;
        if (min_rating_on && m.stars < min_rating) continue;
        if (reject_mode == 1 && m.reject) continue;
        if (reject_mode == 2 && !m.reject) continue;
        if (label_filter_on && (!m.color || *m.color != label_filter)) continue;
        if (tagged_only && !m.tagged) continue;
        if (!needle.empty()) {
            auto eit = exif_summaries.find(p);
            if (!matches_search(p, m, eit != exif_summaries.end() ? &eit->second : nullptr, needle)) continue;
        }
        if (leaders_only && !leaders.count(p)) continue;
        kept.push_back(p);
    }
    // 5. Sort: the photo list is already in path order; by rating is a stable sort on stars.
    if (sort_by_rating) {
        auto stars = [&](const std::string& p) {
            auto it = metas.find(p);
            return it != metas.end() ? it->second.stars : uint8_t{0};
        };
        std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) { return stars(a) > stars(b); });
    }
    // 6-7. The new list, and the selection kept when its photo is still there.
    visible = std::move(kept);
    selection.reset();
    if (keep) {
        auto it = std::find(visible.begin(), visible.end(), *keep);
        if (it != visible.end()) selection = static_cast<size_t>(it - visible.begin());
    }
    if (!selection && !visible.empty()) selection = 0;
    // 8. Thumbnails still missing, in visible order.
    queue_missing_thumbnails();
}

}  // namespace tessaron

