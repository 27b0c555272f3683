#pragma once
// Whole-file reads for sidecars, telling a missing file apart from one that cannot be read.
#include <optional>
#include <string>

#include "common/result.h"

namespace tessaron {

// The file's bytes; none when it does not exist; an error when it exists but cannot be read.
Result<std::optional<std::string>> read_file_if_exists(const std::string& path);

}  // namespace tessaron
