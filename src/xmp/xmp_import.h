#pragma once
// Reading XMP sidecars when a folder opens, and merging what they say into the catalog.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xmp/xmp_catalog.h"
#include "xmp/xmp_values.h"

namespace tessaron {

class XmpSidecarWriter;

// Sidecar path -> the bytes read from it at import; none when the file did not exist.
// A sidecar that could not be read has no entry.
using XmpFolderSnapshot = std::unordered_map<std::string, std::optional<std::string>>;

// The owned properties of a document the way the import reads them: documents this program
// wrote by text search (read_xmp_attr, read_xmp_list, xmp_unescape); documents of other software
// through the XML parser, in attribute or element form, which is also how they are updated later.
XmpRawProperties read_xmp_properties(std::string_view text);
XmpValues read_xmp_values(std::string_view text);

// Merges what one sidecar says into the photo's records: non-zero adjustments replace the
// adjustment entry; rating, reject and label only fill a record without stars, label or reject;
// a Tagged mark sets (never clears) the tagged mark; IPTC fields only fill a record without any;
// a crop that is not the full frame becomes the crop entry. The record is created when missing.
void merge_xmp_values(const std::string& photo, const XmpValues& values, MetaMap& metas, AdjustMap& adjusts,
                      CropMap& crops);

// Runs the merge for every photo of the list whose sidecar exists and is UTF-8 text (twins share
// one sidecar and both receive its values). With a writer, also tells it what each sidecar held,
// so that its first save pass leaves alone every sidecar that already says what it would write.
XmpFolderSnapshot import_xmp_sidecars(const std::vector<std::string>& photos, MetaMap& metas, AdjustMap& adjusts,
                                      CropMap& crops, XmpSidecarWriter* writer = nullptr);

}  // namespace tessaron
