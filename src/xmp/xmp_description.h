#pragma once
// Writing an AI description into a photo's existing XMP sidecar as soon as it arrives.
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessaron {

// Puts `description` (with "&", "<" and ">" escaped) into the sidecar as a French dc:description:
// replaces the first <dc:description>...</dc:description>, or inserts it before the first
// </rdf:Description>. A photo without a sidecar, or a sidecar with neither, is left as it is and
// the call succeeds. The file is replaced through a temporary file, never rewritten in place.
// Errors: the sidecar cannot be read, is not UTF-8 text, or cannot be written.
// While a folder is open, call XmpSidecarWriter::update_description instead, so that the writer
// knows the sidecar changed.
Status update_xmp_description(const std::string& photo_path, std::string_view description);

}  // namespace tessaron
