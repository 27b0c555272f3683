#pragma once
// Sidecars written by other software, read and updated through an XML parser: their properties
// may be attributes or elements, spread over several rdf:Description elements, under any prefix.
// Only the properties this program owns are changed; everything else is kept.
#include <optional>
#include <string>
#include <string_view>

#include "xmp/xmp_values.h"

namespace tessaron {

enum class XmpDocumentKind {
    own,      // written by this program (x:xmptk "tessaron"), or blank: replaced whole
    foreign,  // another program's XMP document: updated property by property, never deleted
    unusable, // not UTF-8, not well-formed XML or without rdf:RDF: never touched
};

XmpDocumentKind classify_xmp_document(std::string_view text);

// The owned properties of a well-formed XMP document, in attribute or element form; for each,
// the first occurrence in document order. None when the text is not a well-formed XMP document.
std::optional<XmpRawProperties> read_xmp_properties_xml(std::string_view text);

// Brings the owned properties of a foreign document in line with `desired` (the texts this
// program would write; see xmp_properties_for). A property whose value already reads the same
// way is left exactly as it is; one whose value differs is set in place or added; one that
// `desired` leaves out is removed. Returns the text unchanged when nothing differs, and none when
// the document is not a well-formed XMP document.
std::optional<std::string> update_foreign_xmp(std::string_view text, const XmpRawProperties& desired);

}  // namespace tessaron
