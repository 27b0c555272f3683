#pragma once
// Path pieces as the interface shows them. Paths are kept as the platform gave them (bytes on
// Linux); these helpers only split them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

// The last component of a path (the file name), as bytes; trailing "/" are passed over.
std::string_view file_name_of(std::string_view path);

// The folder's components for a breadcrumb, split at "/" (and "\" on Windows), empty ones left
// out, each made valid text (invalid sequences become U+FFFD).
std::vector<std::string> path_components(std::string_view path);

// A folder's own name (its last component); none for a root, a drive, "." or "..", or a name
// that is not valid text.
std::optional<std::string> folder_display_name(std::string_view folder);

}  // namespace tessaron
