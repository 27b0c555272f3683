#pragma once
// Reading sidecars that other programs may have replaced by anything: only regular files (or
// links to them), never blocking, and never more than XMP_MAX_BYTES.
#include <cstdint>
#include <string>

#include "platform/regular_file.h"
#include "common/result.h"

namespace tessaron {

// No sidecar of a real photo comes near this; a larger file is left untouched, reported, and not
// imported.
inline constexpr uint64_t XMP_MAX_BYTES = uint64_t{16} << 20;

// The error text of a sidecar left alone because of its size.
inline constexpr const char* XMP_TOO_LARGE = "the XMP sidecar is larger than 16 MB";

// The sidecar's bytes, or that it is missing or too large; an error when it exists but cannot be
// read or is not a regular file. A symbolic link is read only when it leads inside the sidecar's
// folder (LinkRule::inside_folder).
Result<BoundedRead> read_xmp_file(const std::string& path);

}  // namespace tessaron
