/*
 * Reads a sidecar within the size cap and link rule.
 */
#include "xmp/xmp_files.h"

namespace tessaron {

Result<BoundedRead> read_xmp_file(const std::string& path) { return read_regular_file(path, XMP_MAX_BYTES, LinkRule::inside_folder); }

}  // namespace tessaron
