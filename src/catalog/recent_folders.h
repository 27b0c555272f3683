#pragma once
// The folders opened last, most recent first, remembered between runs in a small text file of
// the user's state folder: one folder path a line.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace tessaron {

inline constexpr size_t RECENT_FOLDERS_MAX = 10;

// Puts `folder` first, removing an earlier mention of it, and keeps at most RECENT_FOLDERS_MAX.
void note_recent_folder(std::vector<std::string>& list, const std::string& folder);

// Reads the list; a missing or unreadable file gives none. Empty lines are skipped, and at most
// RECENT_FOLDERS_MAX distinct folders are kept.
std::vector<std::string> load_recent_folders(const std::filesystem::path& file);

// Replaces the file atomically, creating its folder when needed. A folder whose path holds a line
// end cannot be written on a line and is left out.
Status save_recent_folders(const std::filesystem::path& file, const std::vector<std::string>& list);

}  // namespace tessaron
