#include "catalog/visible_list.h"

#include <algorithm>

#include "common/utf8.h"

namespace tessaron {

namespace {

// Whether `text`, lower-cased, contains the lower-cased needle. The search runs over every field
// of every photo, so the lowered text goes into a buffer reused from one field to the next, and
// plain ASCII texts, the usual case, are lowered there in place rather than into a new string.
bool lower_contains(std::string& buffer, std::string_view text, std::string_view needle) {
    // Lower-casing may change a text's length in bytes (Ⱥ takes 2, ⱥ 3): no test on sizes here.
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

// The copyright notice is not searched: every photo of a shoot carries the same one.
bool name_or_iptc_matches(const std::string& path, const ImageMeta* meta, std::string_view needle, std::string& buffer) {
    const std::string_view name = file_name_of(path);
    if (is_valid_utf8(name) && lower_contains(buffer, name, needle)) return true;
    if (meta && meta->iptc) {
        const IptcData& d = *meta->iptc;
        for (const std::string* f : {&d.creator, &d.caption, &d.headline, &d.city, &d.country})
            if (lower_contains(buffer, *f, needle)) return true;
        for (const auto& k : d.keywords)
            if (lower_contains(buffer, k, needle)) return true;
    }
    return false;
}

bool camera_or_lens_matches(const ExifSummary& exif, std::string_view needle, std::string& buffer) {
    return (exif.camera && lower_contains(buffer, *exif.camera, needle)) ||
           (exif.lens && lower_contains(buffer, *exif.lens, needle));
}

bool matches_with_buffer(const std::string& path, const ImageMeta* meta, const ExifSummary* exif,
                         std::string_view needle, std::string& buffer) {
    return name_or_iptc_matches(path, meta, needle, buffer) || (exif && camera_or_lens_matches(*exif, needle, buffer));
}

}  // namespace

int64_t sort_time(const ExifMap& summaries, const std::string& path) {
    const auto it = summaries.find(path);
    if (it == summaries.end()) return UNKNOWN_TIME;
    if (it->second.capture_ms) return *it->second.capture_ms;
    if (it->second.file_ms) return *it->second.file_ms;
    return UNKNOWN_TIME;
}

bool matches_search(const std::string& path, const ImageMeta* meta, const ExifSummary* exif, std::string_view needle) {
    if (needle.empty()) return true;
    std::string buffer;
    return matches_with_buffer(path, meta, exif, needle, buffer);
}

void build_visible_list(const std::vector<ImageEntry>& photos, const MetaMap& metas, const ExifMap& summaries,
                        const BurstGroups& bursts, const FilterSettings& f, std::vector<std::string>& out) {
    // Photos without a capture time belong to no group, so grouping hides them too; without any
    // group known yet, grouping hides nothing.
    const bool leaders_only = f.group_bursts && !bursts.groups.empty();
    const std::string needle = utf8_lower(f.search);
    static const ImageMeta default_meta;
    std::string buffer;
    // Without a filter, search or sort that reads the records, no record is looked up: in a
    // large folder those look-ups are most of the work.
    const bool reads_records = f.min_rating_on || f.reject_mode != RejectMode::All || f.label_filter_on ||
                               f.tagged_only || !needle.empty() || f.sort == SortOrder::Rating;
    // Kept photos are held as indices with their sort key (stars or time), so that sorting moves
    // small records rather than paths and never looks the key up again.
    struct Kept {
        int64_t key;
        size_t index;
    };
    std::vector<Kept> kept;
    kept.reserve(photos.size());
    for (size_t i = 0; i < photos.size(); ++i) {
        const std::string& p = photos[i];
        const ImageMeta* record = nullptr;
        if (reads_records) {
            if (auto mit = metas.find(p); mit != metas.end()) record = &mit->second;
        }
        const ImageMeta& m = record ? *record : default_meta;
        if (!passes_record_filters(m, f)) continue;
        // The leader test is cheaper than the search, so it goes first; both must hold.
        if (leaders_only && !bursts.is_leader(p)) continue;
        if (!needle.empty()) {
            // Looked up before it is known to be needed: issued early, its memory reads overlap
            // with the name and IPTC tests, which measures faster in large folders than a look-up
            // made only after they failed.
            auto eit = summaries.find(p);
            const ExifSummary* exif = eit == summaries.end() ? nullptr : &eit->second;
            if (!matches_with_buffer(p, record, exif, needle, buffer)) continue;
        }
        int64_t key = 0;
        if (f.sort == SortOrder::Rating) key = -static_cast<int64_t>(m.stars);
        else if (f.sort == SortOrder::Date) key = sort_time(summaries, p);
        kept.push_back({key, i});
    }
    if (f.sort != SortOrder::Name)
        std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.key < b.key; });
    // Most refreshes change the list little: copying into the strings already there reuses
    // their storage, where a fresh string per photo would cost an allocation each.
    out.resize(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) out[i] = photos[kept[i].index];
}

bool passes_record_filters(const ImageMeta& m, const FilterSettings& f) {
    if (f.min_rating_on && m.stars < f.min_rating) return false;
    if (f.reject_mode == RejectMode::HideRejected && m.reject) return false;
    if (f.reject_mode == RejectMode::OnlyRejected && !m.reject) return false;
    if (f.label_filter_on && (!m.color || label_number(*m.color) != f.label_filter)) return false;
    if (f.tagged_only && !m.tagged) return false;
    return true;
}

VisibleChange visible_change(const ImageMeta& before, const ImageMeta& after, const FilterSettings& f) {
    if (before == after) return VisibleChange::none;
    // The search reads the IPTC fields; the order by stars reads the stars (the order by date
    // reads no record).
    if (!f.search.empty() && before.iptc != after.iptc) return VisibleChange::rebuild;
    if (f.sort == SortOrder::Rating && before.stars != after.stars) return VisibleChange::rebuild;
    const bool was = passes_record_filters(before, f), is = passes_record_filters(after, f);
    if (was == is) return VisibleChange::none;
    // A photo that starts passing must find its place among the others.
    return was ? VisibleChange::leaves : VisibleChange::rebuild;
}

std::optional<size_t> position_in(const std::vector<std::string>& list, const std::string& path) {
    auto it = std::find(list.begin(), list.end(), path);
    if (it == list.end()) return std::nullopt;
    return static_cast<size_t>(it - list.begin());
}

}  // namespace tessaron
