#pragma once
// Memory cards on Linux: removable media are mounted by the desktop under /media/$USER/<name>
// (Debian, Ubuntu) or /run/media/$USER/<name> (Fedora, Arch); a camera card holds a DCIM folder.
#include <vector>

#include "platform/platform.h"

namespace tessaron::platform {

// The folders that hold this user's removable-media mount points.
std::vector<fs::path> user_media_folders();

// Every mount point directly inside one of `media_folders` that holds a DCIM folder, ordered by
// path. Folders that cannot be read are skipped.
std::vector<MemoryCard> cards_under(const std::vector<fs::path>& media_folders);

}  // namespace tessaron::platform
