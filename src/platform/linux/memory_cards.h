#pragma once
// Memory cards on Linux: removable media are mounted by udisks under /run/media/$USER/<label>
// (Fedora, Arch) or /media/$USER/<label> (Debian, Ubuntu); a camera card holds a DCIM folder.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tessaron::platform {

// The name of the account this process runs as, from the account database (not $USER, which
// anything may set); none when the lookup fails.
std::optional<std::string> account_name();

// The folders that hold this user's removable-media mount points.
std::vector<fs::path> user_media_folders();

}  // namespace tessaron::platform
