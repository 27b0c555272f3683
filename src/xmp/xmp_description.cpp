#include "xmp/xmp_description.h"

#include "platform/atomic_file.h"
#include "xmp/xmp_catalog.h"
#include "xmp/xmp_dom.h"
#include "xmp/xmp_files.h"

namespace tessaron {

Status update_xmp_description(const std::string& photo_path, std::string_view description) {
    const std::string sidecar = xmp_sidecar_path(photo_path);
    auto read = read_xmp_file(sidecar);
    if (!read.ok()) return make_error(read.error());
    if (read->outcome == BoundedRead::Outcome::missing) return ok_status();
    if (read->outcome == BoundedRead::Outcome::too_large) return make_error(XMP_TOO_LARGE);
    // Through the XML writer, whoever wrote the sidecar: it declares dc where the description
    // goes, which a text insertion cannot know (documents written one namespace per block).
    auto updated = set_xmp_description(read->bytes, std::string(description), "fr");
    if (!updated) return make_error("the XMP sidecar is not a well-formed XMP document");
    return write_file_atomic(sidecar, *updated, true, TargetLink::refuse);
}

}  // namespace tessaron
