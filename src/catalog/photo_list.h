#pragma once
// The photos of one folder: which files count as photos, how they are ordered, how a folder is listed.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_names.h"

namespace tessaron {

// One photo of the open folder is its full path (folder joined with the file name, native bytes).
// Everything else about it lives in the application's path-keyed maps.
using ImageEntry = std::string;

// The 18 supported extensions, lower case, without the dot.
const std::vector<std::string_view>& supported_extensions();

// True when the file name's extension (after its last dot, ASCII case ignored) is supported.
// A name whose only dot is its first character, or that is not valid UTF-8, has no extension.
bool is_supported_photo(std::string_view path);

// Orders paths component by component, each component by its bytes, so within one folder the
// file names sort byte-wise: "IMG_10.jpg" < "IMG_9.jpg" and upper case before lower case.
bool path_less(std::string_view a, std::string_view b);

// Lists the supported photos directly inside `folder` (depth 1, never descending into folders),
// sorted with path_less. Only regular files and links to regular files are kept: folders, FIFOs,
// devices, sockets, dangling links and unreadable entries are skipped. An unreadable folder
// gives none.
std::vector<ImageEntry> list_folder_photos(const std::filesystem::path& folder);

}  // namespace tessaron
