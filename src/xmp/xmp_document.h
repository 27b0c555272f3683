#pragma once
// The XMP sidecar document this program writes: a fixed 45-line template, generated as text.
#include <optional>
#include <string>
#include <string_view>

#include "catalog/image_meta.h"
#include "develop/adjust_params.h"

namespace tessaron {

// Namespace URIs of the schemas the document uses, as published for each schema.
inline constexpr std::string_view XMP_NS_X = "adobe:ns:meta/";
inline constexpr std::string_view XMP_NS_RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view XMP_NS_XMP = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view XMP_NS_DC = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view XMP_NS_CRS = "http://ns.adobe.com/camera-raw-settings/1.0/";
inline constexpr std::string_view XMP_NS_PHOTOSHOP = "http://ns.adobe.com/photoshop/1.0/";
inline constexpr std::string_view XMP_NS_PHOTOMECHANIC = "http://ns.camerabits.com/photomechanic/1.0/";

// The tool name in x:xmptk that marks a sidecar as written by this program.
inline constexpr std::string_view XMP_TOOLKIT = "tessaron";

// The first two lines of every document this program writes.
inline constexpr std::string_view XMP_DOCUMENT_HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"tessaron\">\n";

// The document for one photo. `file_name` is the photo's last path component (rdf:about is empty
// when it is not valid UTF-8); `crop` is the photo's rectangle, if any.
std::string build_xmp_document(std::string_view file_name, const ImageMeta& meta, const AdjustParams& adjust,
                               const std::optional<CropRect>& crop);

// False when the photo has nothing to say in a sidecar: no stars, no label, not rejected, not
// tagged, no IPTC text, no AI description or overall rating, all adjustments 0 and no crop
// (a full-frame rectangle is no crop). Null pointers stand for "no entry".
bool xmp_has_content(const ImageMeta* meta, const AdjustParams* adjust, const CropRect* crop);

}  // namespace tessaron
