#pragma once
// Replacing a file so that readers and crashes only ever see the old or the new content: write a
// uniquely named temporary file in the same folder, flush it to disk, then rename it over the target.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace tessaron {

// Writes `bytes` to `target` atomically. On failure the target is untouched and the temporary
// file is removed. `durable` also syncs the data to disk before the rename (folder sidecars, XMP
// files); caches that can always be rebuilt skip that cost.
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes, bool durable = true);

}  // namespace tessaron
