/*
 * Keeps one field list per IFD and scans it from the front for a tag; a pointer from find holds
 * only until that list next changes.
 */
#include "exif/exif_reader.h"

namespace tessaron::exif {

const std::vector<Field>& ExifData::fields(Ifd ifd) const {
    switch (ifd) {
        case Ifd::Ifd0: return ifd0_;
        case Ifd::Ifd1: return ifd1_;
        case Ifd::Exif: return exif_;
    }
    return ifd0_;
}

std::vector<Field>& ExifData::mutable_fields(Ifd ifd) {
    // Casting const away is allowed because this object is itself non-const.
    return const_cast<std::vector<Field>&>(static_cast<const ExifData*>(this)->fields(ifd));
}

const Value* ExifData::find(Ifd ifd, uint16_t tag) const {
    for (const auto& f : fields(ifd))
        if (f.tag == tag) return &f.value;
    return nullptr;
}

uint64_t ExifData::tiff_offset() const { return tiff_offset_; }

}  // namespace tessaron::exif
