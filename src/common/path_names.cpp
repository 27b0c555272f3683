/*
 * Splits paths by scanning bytes for separators. The views returned by file_name_of point into the
 * caller's path, while the other two functions return strings of their own.
 */
#include "common/path_names.h"

#include "common/utf8.h"

namespace tessaron {

namespace {

bool is_separator(char ch) {
#ifdef _WIN32
    return ch == '/' || ch == '\\';
#else
    return ch == '/';
#endif
}

}  // namespace

// Splits at "/" on every platform. "a/b//" gives "b", and "/" gives an empty name.
std::string_view file_name_of(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> path_components(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs one step past the end to flush the last component: "/a//b" yields "a" at i = 2 and "b"
    // at i = 5.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path[i])) continue;
        if (i > start) parts.push_back(utf8_lossy(path.substr(start, i - start)));
        start = i + 1;
    }
    return parts;
}

std::optional<std::string> folder_display_name(std::string_view folder) {
    while (!folder.empty() && is_separator(folder.back())) folder.remove_suffix(1);
    size_t start = folder.size();
    while (start > 0 && !is_separator(folder[start - 1])) --start;
    const std::string_view name = folder.substr(start);
#ifdef _WIN32
    const bool drive = start == 0 && name.size() == 2 && name[1] == ':';  // "D:\\"
#else
    const bool drive = false;
#endif
    if (name.empty() || name == "." || name == ".." || drive || !is_valid_utf8(name)) return std::nullopt;
    return std::string(name);
}

}  // namespace tessaron
