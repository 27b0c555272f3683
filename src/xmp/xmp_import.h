#pragma once
// Reading XMP sidecars when a folder opens, and merging what they say into the catalog.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/regular_file.h"
#include "xmp/xmp_catalog.h"
#include "xmp/xmp_values.h"

namespace tessaron {

class XmpSidecarWriter;

// What the import found at one sidecar path.
struct SeenSidecar {
    BoundedRead::Outcome outcome = BoundedRead::Outcome::missing;
    std::string bytes;  // the file, when it was read
    FileStamp stamp;    // of the file read (read and too_large)
    bool linked = false;  // the sidecar is a symbolic link (leading inside the folder)
};

// Sidecar path -> what the import found there. A sidecar that could not be read has no entry.
using XmpFolderSnapshot = std::unordered_map<std::string, SeenSidecar>;

// A sidecar the import could not take values from, and why: it cannot be read, is not a regular
// file, is larger than 16 MB, or is not a well-formed XMP document. Such a file is also never
// written by the save pass, so what it says is neither imported nor overwritten.
struct XmpImportProblem {
    std::string sidecar;
    std::string error;
};

struct XmpImport {
    XmpFolderSnapshot seen;
    std::vector<XmpImportProblem> problems;
    // Sidecars that are symbolic links: read when they lead inside the folder, never written.
    std::vector<std::string> linked;
};

// The owned properties of a document, read through the XML parser whoever wrote it, in attribute
// or element form (trailing NUL bytes ignored). Empty for a document that is blank, not UTF-8 or
// not well-formed XMP.
XmpRawProperties read_xmp_properties(std::string_view text);
XmpValues read_xmp_values(std::string_view text);

// Merges what one sidecar says into the photo's records: non-zero adjustments replace the
// adjustment entry; rating, reject and label only fill a record without stars, label or reject;
// a Tagged mark sets (never clears) the tagged mark; IPTC fields only fill a record without any;
// a crop that is not the full frame becomes the crop entry. The record is created when missing.
void merge_xmp_values(const std::string& photo, const XmpValues& values, MetaMap& metas, AdjustMap& adjusts,
                      CropMap& crops);

// Runs the merge for every photo of the list whose sidecar is an XMP document (twins share one
// sidecar). A twin that has its own record in `metas` (from .tessaron.json) takes only the
// adjustments and the crop from the shared sidecar: its culling marks and IPTC fields are its
// own, whatever the other twin decided (see twin_records_to_keep, which keeps such records).
// With a writer, also tells it what each sidecar held, so that its first save pass leaves alone
// every sidecar that already says what it would write.
XmpImport import_xmp_sidecars(const std::vector<std::string>& photos, MetaMap& metas, AdjustMap& adjusts,
                              CropMap& crops, XmpSidecarWriter* writer = nullptr);

// The photos whose record .tessaron.json must hold even when it has nothing to say: twins whose
// culling marks or IPTC fields differ from what the sidecar they share (written from another
// twin) would give them at the next import. Without such a record, un-rejecting one of two
// twins would be undone by the next opening of the folder.
std::vector<std::string> twin_records_to_keep(const std::vector<std::string>& photos, const MetaMap& metas,
                                              const AdjustMap& adjusts, const CropMap& crops);

}  // namespace tessaron
