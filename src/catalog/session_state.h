#pragma once
// The session kept from one run to the next: the last folder, each folder's filters and search,
// the order and the grouping, the folded sections, the window's place and the thumbnail size. A
// small JSON file with a version number in the user's state folder, beside the recent folders.
// A missing file is the first run; a damaged file, or one written by a newer program, is ignored
// (the caller says so) and the defaults are used.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/filter_settings.h"
#include "common/result.h"

namespace tessaron {

inline constexpr int SESSION_VERSION = 1;
// The folders whose filters are kept, most recently used first: enough for every folder a
// photographer goes back to, while the file stays small.
inline constexpr size_t SESSION_FOLDERS_MAX = 100;

// The window's place on the desktop when it is not full screen.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowPlace&) const = default;
};

struct SessionState {
    std::optional<std::string> last_folder;
    // Per folder, most recently used first: the filters and the search. Their sort and grouping
    // fields are not used: those are kept once, below, for every folder.
    std::vector<std::pair<std::string, FilterSettings>> folder_filters;
    SortOrder sort = SortOrder::Name;
    bool group_bursts = false;
    // Section key → folded, as the sidebar and the inspector keep them.
    std::map<std::string, bool> collapsed_sections;
    std::optional<WindowPlace> window;
    // None: the program's default size.
    std::optional<float> thumb_size;

    bool operator==(const SessionState&) const = default;
};

// The folder's remembered filters (with `sort` and `group_bursts` as they are), if any.
const FilterSettings* filters_of_folder(const SessionState& s, const std::string& folder);
// Remembers `filters` for `folder`, which becomes the most recently used; at most
// SESSION_FOLDERS_MAX folders are kept.
void note_folder_filters(SessionState& s, const std::string& folder, const FilterSettings& filters);

std::string format_session(const SessionState& s);

struct SessionRead {
    SessionState state;
    // Empty when the file was read, or when there was none; otherwise why it was ignored.
    std::string problem;
};
SessionRead parse_session(std::string_view text);
// Reads the file: none there gives the defaults without a problem.
SessionRead load_session_file(const std::filesystem::path& file);
// Replaces the file atomically, creating its folder when needed.
Status save_session_file(const std::filesystem::path& file, const SessionState& s);

}  // namespace tessaron
