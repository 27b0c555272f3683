// The visible list: filters, search, sort order and burst leaders applied to all photos; and the
// quick-collection counters.
#include <algorithm>

#include "app/photo_app.h"
#include "common/utf8.h"

namespace tessaron {

namespace {

// Whether `text`, lower-cased, contains the lower-cased needle. The search runs over every field
// of every photo, so the lowered text goes into a buffer reused from one field to the next, and
// plain ASCII texts, the usual case, are lowered there in place rather than into a new string.
bool lower_contains(std::string& buffer, std::string_view text, std::string_view needle) {
    // Lower-casing keeps every character's length, so a shorter text cannot hold the needle.
    if (text.size() < needle.size()) return false;
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        buffer.assign(text);
        for (char& c : buffer)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else {
        buffer = utf8_lower(text);
    }
    return buffer.find(needle) != std::string::npos;
}

// The search over the file name and the IPTC fields. The copyright notice is not searched:
// every photo of a shoot carries the same one.
bool name_or_iptc_matches(const std::string& path, const ImageMeta& meta, const std::string& needle, std::string& buffer) {
    const std::string_view name = file_name_of(path);
    if (is_valid_utf8(name) && lower_contains(buffer, name, needle)) return true;
    if (meta.iptc) {
        const IptcData& d = *meta.iptc;
        for (const std::string* f : {&d.creator, &d.caption, &d.headline, &d.city, &d.country})
            if (lower_contains(buffer, *f, needle)) return true;
        for (const auto& k : d.keywords)
            if (lower_contains(buffer, k, needle)) return true;
    }
    return false;
}

bool camera_or_lens_matches(const ExifSummary& exif, const std::string& needle, std::string& buffer) {
    return (exif.camera && lower_contains(buffer, *exif.camera, needle)) ||
           (exif.lens && lower_contains(buffer, *exif.lens, needle));
}

}  // namespace

void PhotoApp::refresh_visible() {
    // 1. The photo to keep selected.
    const std::optional<std::string> keep = current_photo();
    // 2. Burst leaders, when grouping applies: the first photo of each group. Photos without a
    // capture time belong to no group and are then hidden too. The group map already says which
    // group a photo is in, so no separate set of leaders is built.
    const bool leaders_only = group_bursts && !bursts.empty();
    auto is_leader = [&](const std::string& p) {
        auto it = burst_of.find(p);
        return it != burst_of.end() && it->second < bursts.size() && !bursts[it->second].empty() &&
               bursts[it->second].front() == p;
    };
    // 3. The search text, lower-cased once.
    const std::string needle = utf8_lower(search);
    static const ImageMeta default_meta;
    std::string buffer;
    // Without a filter, search or sort that reads the records, no record is looked up: in a
    // large folder those look-ups are most of the work.
    const bool reads_records =
        min_rating_on || reject_mode != 0 || label_filter_on || tagged_only || !needle.empty() || sort_by_rating;
    // 4. The filter test, in list order. Kept photos are held as indices with their stars, so
    // that sorting moves small records rather than paths and never looks the stars up again.
    struct Kept {
        uint8_t stars;
        size_t index;
    };
    std::vector<Kept> kept;
    kept.reserve(photos.size());
    for (size_t i = 0; i < photos.size(); ++i) {
        const std::string& p = photos[i];
        const ImageMeta* record = &default_meta;
        if (reads_records) {
            if (auto mit = metas.find(p); mit != metas.end()) record = &mit->second;
        }
        const ImageMeta& m = *record;
        if (min_rating_on && m.stars < min_rating) continue;
        if (reject_mode == 1 && m.reject) continue;
        if (reject_mode == 2 && !m.reject) continue;
        if (label_filter_on && (!m.color || label_number(*m.color) != label_filter)) continue;
        if (tagged_only && !m.tagged) continue;
        // The leader test is cheaper than the search, so it goes first; both must hold.
        if (leaders_only && !is_leader(p)) continue;
        if (!needle.empty()) {
            // Looked up before it is known to be needed: issued early, its memory reads overlap
            // with the name and IPTC tests, which measures faster in large folders than a look-up
            // made only after they failed.
            auto eit = exif_summaries.find(p);
            if (!name_or_iptc_matches(p, m, needle, buffer) &&
                (eit == exif_summaries.end() || !camera_or_lens_matches(eit->second, needle, buffer)))
                continue;
        }
        kept.push_back({m.stars, i});
    }
    // 5. Sort. The list of all photos is in path order, so by name is that order; by rating is a
    // stable sort on the stars, highest first, which leaves equal stars in path order.
    if (sort_by_rating)
        std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.stars > b.stars; });
    // 6. The new list. The paths are copied into the strings already there, whose storage is
    // reused: most refreshes change the list little, and a fresh string per photo would cost an
    // allocation each.
    visible.resize(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) visible[i] = photos[kept[i].index];
    // 7. The selected photo stays selected while it is visible; otherwise the first photo is.
    selection.reset();
    if (keep) {
        auto it = std::find(visible.begin(), visible.end(), *keep);
        if (it != visible.end()) selection = static_cast<size_t>(it - visible.begin());
    }
    if (!selection && !visible.empty()) selection = 0;
    // 8. Thumbnails still missing, in visible order.
    queue_missing_thumbnails();
}

CollectionCounts PhotoApp::collection_counts() const {
    CollectionCounts c;
    for (const auto& p : photos) {
        auto it = metas.find(p);
        if (it == metas.end()) {
            ++c.unrated;
            continue;
        }
        const ImageMeta& m = it->second;
        if (m.stars >= 4) ++c.kept;
        if (m.stars == 0) ++c.unrated;
        if (m.tagged) ++c.tagged;
        if (m.reject) ++c.rejected;
    }
    for (const auto& g : bursts)
        if (g.size() >= 2) ++c.bursts;
    return c;
}

}  // namespace tessaron
