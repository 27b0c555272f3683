#pragma once
// The metadata an exported JPEG carries: the source's EXIF (orientation set to 1, since the
// exported pixels are upright; the GPS position and the embedded thumbnail left out unless asked
// for), the photo's IPTC and XMP values, and an sRGB ICC profile.
#include <filesystem>
#include <string>

#include "catalog/image_meta.h"

namespace tessaron {

// The payload of the source JPEG's EXIF APP1 segment ("Exif\0\0" and the TIFF block), or empty
// when the file has none or cannot be read.
std::string read_exif_segment(const std::filesystem::path& photo);

// The EXIF payload ready for the export: Orientation set to 1, the link to the first-IFD
// thumbnail dropped, and unless `keep_gps` the GPS directory unlinked and its bytes zeroed. An
// EXIF block that does not parse gives an empty string (no EXIF rather than a broken one).
std::string exif_for_export(std::string exif, bool keep_gps);

// The sRGB ICC profile (lcms2's), made once.
const std::string& srgb_icc_profile();

// The XMP packet and the IPTC-IIM block (APP13 payload) for the photo's rating, label and IPTC
// text; empty when there is nothing to write.
std::string xmp_packet_for(const ImageMeta& meta);
std::string iptc_segment_for(const ImageMeta& meta);

// `jpeg` (from the export encoder: SOI then APP0) with the metadata segments added after APP0.
// Segments too large for one marker are left out.
std::string with_metadata(const std::string& jpeg, const std::string& exif_payload, const ImageMeta& meta);

}  // namespace tessaron
