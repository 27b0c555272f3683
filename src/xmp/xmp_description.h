#pragma once
// Writing an AI description into a photo's existing XMP sidecar as soon as it arrives.
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessaron {

// Puts `description` into the sidecar as a French dc:description (a single rdf:Alt item with
// xml:lang "fr"), through the XML parser and writer: the first dc:description is replaced, or one
// is added to the description that already holds Dublin Core properties (else the first), with
// the namespace declared where needed. Control characters XML cannot carry are dropped. A photo
// without a sidecar is left as it is and the call succeeds. The file is replaced through a
// temporary file, never rewritten in place.
// Errors: the sidecar cannot be read, is not a regular file, is larger than 16 MB, is not a
// well-formed XMP document (it is then left untouched), or cannot be written.
// While a folder is open, call XmpSidecarWriter::update_description instead, so that the writer
// knows the sidecar changed.
Status update_xmp_description(const std::string& photo_path, std::string_view description);

}  // namespace tessaron
