/*
 * Turns a SessionState into versioned JSON text and back. Reading is all or nothing: parse_session
 * checks the shape and the version, then session_of builds a fresh state and throws Damaged at the
 * first value it cannot take, so a caller gets either the whole session or the defaults with a
 * problem text. The functions that give a key word and those that read one are pairs and must
 * agree on the words. Loading and saving wrap the two directions in a bounded read and an atomic
 * write.
 */
#include "catalog/session_state.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "common/utf8.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace tessaron {

namespace {

using nlohmann::json;

// A session of a hundred folders is a few tens of kilobytes; anything much larger is not ours.
constexpr uint64_t SESSION_FILE_LIMIT = 4 << 20;
// Larger than any desktop: a window place beyond it is not one this program wrote.
constexpr int PLACE_LIMIT = 100000;

// A value the file holds that this program cannot take: the whole file is ignored, so that a
// half-read session never mixes with the defaults.
struct Damaged {
    std::string what;
};

// The words are part of the file format: sort_of refuses one it does not know, so renaming a word
// makes files already saved count as damaged.
const char* sort_key(SortOrder s) {
    switch (s) {
        case SortOrder::Rating: return "rating";
        case SortOrder::Date: return "date";
        case SortOrder::Name: break;
    }
    return "name";
}

SortOrder sort_of(const std::string& key) {
    if (key == "name") return SortOrder::Name;
    if (key == "rating") return SortOrder::Rating;
    if (key == "date") return SortOrder::Date;
    throw Damaged{"unknown sort \"" + key + "\""};
}

const char* reject_key(RejectMode m) {
    switch (m) {
        case RejectMode::HideRejected: return "hide";
        case RejectMode::OnlyRejected: return "only";
        case RejectMode::All: break;
    }
    return "all";
}

RejectMode reject_of(const std::string& key) {
    if (key == "all") return RejectMode::All;
    if (key == "hide") return RejectMode::HideRejected;
    if (key == "only") return RejectMode::OnlyRejected;
    throw Damaged{"unknown reject mode \"" + key + "\""};
}

json filters_json(const FilterSettings& f) {
    return json{{"search", f.search},
                {"min_rating_on", f.min_rating_on},
                {"min_rating", f.min_rating},
                {"label_filter_on", f.label_filter_on},
                {"label_filter", f.label_filter},
                {"reject", reject_key(f.reject_mode)},
                {"tagged_only", f.tagged_only}};
}

// Reads `key` of `object` as T when present; a value of another type damages the file.
template <typename T>
void read_field(const json& object, const char* key, T& out) {
    // An absent key leaves out as the caller set it, so each default lives with the caller. A null
    // is not absent: none of the types read here accepts it, which is why session_of tests
    // last_folder, window and thumb_size for null before reading them.
    const auto it = object.find(key);
    if (it == object.end()) return;
    try {
        out = it->template get<T>();
    } catch (const json::exception&) {
        throw Damaged{std::string("\"") + key + "\" has the wrong type"};
    }
}

uint8_t small_number(const json& object, const char* key, uint8_t fallback, uint8_t low, uint8_t high) {
    // Read in 64 bits so that the range is checked before narrowing: 300 is refused here, where a
    // direct read as uint8_t would give 44.
    int64_t v = fallback;
    read_field(object, key, v);
    if (v < low || v > high) throw Damaged{std::string("\"") + key + "\" is out of range"};
    return static_cast<uint8_t>(v);
}

FilterSettings filters_of(const json& j) {
    if (!j.is_object()) throw Damaged{"folder filters are not an object"};
    FilterSettings f;
    read_field(j, "search", f.search);
    read_field(j, "min_rating_on", f.min_rating_on);
    f.min_rating = small_number(j, "min_rating", f.min_rating, 0, 5);
    read_field(j, "label_filter_on", f.label_filter_on);
    f.label_filter = small_number(j, "label_filter", f.label_filter, 1, 5);
    std::string reject = "all";
    read_field(j, "reject", reject);
    f.reject_mode = reject_of(reject);
    read_field(j, "tagged_only", f.tagged_only);
    return f;
}

SessionState session_of(const json& j) {
    SessionState s;
    if (const auto it = j.find("last_folder"); it != j.end() && !it->is_null()) {
        std::string folder;
        read_field(j, "last_folder", folder);
        if (!folder.empty()) s.last_folder = std::move(folder);
    }
    if (const auto it = j.find("folders"); it != j.end()) {
        if (!it->is_array()) throw Damaged{"\"folders\" is not a list"};
        for (const json& entry : *it) {
            if (!entry.is_object()) throw Damaged{"a folder entry is not an object"};
            std::string path;
            read_field(entry, "path", path);
            const auto filters = entry.find("filters");
            if (path.empty() || filters == entry.end()) throw Damaged{"a folder entry lacks its path or filters"};
            // Tested before the filters are parsed, so a repeated folder, like one beyond
            // SESSION_FOLDERS_MAX, is passed over without its filters being checked.
            if (filters_of_folder(s, path)) continue;  // the first mention is the most recent
            if (s.folder_filters.size() < SESSION_FOLDERS_MAX) s.folder_filters.emplace_back(path, filters_of(*filters));
        }
    }
    std::string sort = "name";
    read_field(j, "sort", sort);
    s.sort = sort_of(sort);
    read_field(j, "group_bursts", s.group_bursts);
    read_field(j, "collapsed_sections", s.collapsed_sections);
    if (const auto it = j.find("window"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) throw Damaged{"\"window\" is not an object"};
        WindowPlace w;
        read_field(*it, "x", w.x);
        read_field(*it, "y", w.y);
        read_field(*it, "width", w.width);
        read_field(*it, "height", w.height);
        const auto sane = [](int v, int low) { return v >= low && v <= PLACE_LIMIT; };
        // A width or height is at least 1, while x and y may be negative, as on a monitor to the
        // left of the main one: x = -1920 passes, width = 0 does not. A window entry without a
        // width keeps the 0 of WindowPlace and is refused too.
        if (!sane(w.width, 1) || !sane(w.height, 1) || !sane(w.x, -PLACE_LIMIT) || !sane(w.y, -PLACE_LIMIT))
            throw Damaged{"the window's place is out of range"};
        s.window = w;
    }
    if (const auto it = j.find("thumb_size"); it != j.end() && !it->is_null()) {
        double size = 0;
        // Read as a double so that the range is checked before the value is narrowed to float.
        read_field(j, "thumb_size", size);
        if (!std::isfinite(size) || size <= 0 || size > 10000) throw Damaged{"\"thumb_size\" is out of range"};
        s.thumb_size = static_cast<float>(size);
    }
    return s;
}

}  // namespace

// The pointer leads into s.folder_filters and must not be kept across a change of that list, such
// as a call of note_folder_filters.
const FilterSettings* filters_of_folder(const SessionState& s, const std::string& folder) {
    for (const auto& [path, filters] : s.folder_filters)
        if (path == folder) return &filters;
    return nullptr;
}

void note_folder_filters(SessionState& s, const std::string& folder, const FilterSettings& filters) {
    auto& list = s.folder_filters;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == folder; });
    // The folder is already first, so its filters are replaced in place and nothing moves. The
    // second test is needed because in an empty list begin() equals end() and there is no element
    // to write to.
    if (it == list.begin() && it != list.end()) {
        it->second = filters;
        return;
    }
    if (it != list.end()) list.erase(it);
    // The old place was erased first, so the folder stands once: noting C in A, B, C gives C, A,
    // B. Past the limit the resize cuts the tail, which is the folder used longest ago.
    list.emplace(list.begin(), folder, filters);
    if (list.size() > SESSION_FOLDERS_MAX) list.resize(SESSION_FOLDERS_MAX);
}

std::string format_session(const SessionState& s) {
    // JSON holds UTF-8 only: a folder whose path is not (a name made on a disk in another
    // encoding) is not remembered, rather than remembered under a path that does not exist.
    json folders = json::array();
    for (const auto& [path, filters] : s.folder_filters)
        if (is_valid_utf8(path)) folders.push_back(json{{"path", path}, {"filters", filters_json(filters)}});
    // Written as null when absent or not UTF-8, which session_of reads back as no last folder.
    const bool last_ok = s.last_folder && is_valid_utf8(*s.last_folder);
    json j = {{"version", SESSION_VERSION},
              {"last_folder", last_ok ? json(*s.last_folder) : json(nullptr)},
              {"folders", std::move(folders)},
              {"sort", sort_key(s.sort)},
              {"group_bursts", s.group_bursts},
              {"collapsed_sections", s.collapsed_sections}};
    if (s.window)
        j["window"] = json{{"x", s.window->x}, {"y", s.window->y}, {"width", s.window->width}, {"height", s.window->height}};
    if (s.thumb_size) j["thumb_size"] = *s.thumb_size;
    // A search typed with a broken character is kept with the replacement character rather than
    // making the whole session unwritable.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

SessionRead parse_session(std::string_view text) {
    SessionRead out;
    // With exceptions off, text that is not JSON gives a discarded value instead of a throw.
    const json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        out.problem = "not a session file";
        return out;
    }
    const auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer()) {
        out.problem = "no version number";
        return out;
    }
    // The version is compared before session_of looks at a field, so a file of another version is
    // never read as if it were this one.
    if (version->get<int64_t>() != SESSION_VERSION) {
        out.problem = "version " + version->dump() + " is not one this program reads";
        return out;
    }
    try {
        // session_of returns only a finished state: when it throws, this assignment does not
        // happen and out.state keeps its defaults.
        out.state = session_of(j);
    } catch (const Damaged& d) {
        out.problem = d.what;
    }
    return out;
}

SessionRead load_session_file(const std::filesystem::path& file) {
    const auto read = read_regular_file(file.string(), SESSION_FILE_LIMIT);
    if (!read.ok()) return {SessionState{}, read.error()};
    switch (read.value().outcome) {
        // No file is the first run: defaults and an empty problem. The other failures give the
        // defaults too, but say why.
        case BoundedRead::Outcome::missing: return {};
        case BoundedRead::Outcome::too_large: return {SessionState{}, "too large"};
        case BoundedRead::Outcome::read: break;
    }
    return parse_session(read.value().bytes);
}

Status save_session_file(const std::filesystem::path& file, const SessionState& s) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // A lost session costs a few clicks at the next start: no flush to disk.
    return write_file_atomic(file, format_session(s), /*durable=*/false);
}

}  // namespace tessaron
