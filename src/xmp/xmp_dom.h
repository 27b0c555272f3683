#pragma once
// Sidecars written by other software, read and updated through an XML parser: their properties
// may be attributes or elements, spread over several rdf:Description elements, under any prefix.
// Only the properties this program owns are changed; everything else is kept.
#include <optional>
#include <string>
#include <string_view>

#include "xmp/xmp_values.h"

namespace tessaron {

// Every document is read through the XML parser, ours included: a text search can be misled by
// what a value holds. NUL bytes at the end of a file (a crash of the program that wrote it) are
// not part of the document; importing and updating both see the document without them.
enum class XmpDocumentKind {
    own,      // blank, or holding nothing but what this program writes (x:xmptk "tessaron"):
              // replaced whole by the template
    foreign,  // anything else that is an XMP document, including one of ours to which another
              // program added something: updated property by property, never deleted
    unusable, // not UTF-8, not well-formed XML or without rdf:RDF: never imported, never touched
};

struct XmpReading {
    XmpDocumentKind kind = XmpDocumentKind::unusable;
    // The owned properties (attribute or element form; for each, the first occurrence in
    // document order). None for a blank or unusable document.
    std::optional<XmpRawProperties> properties;
};

XmpReading read_xmp_document(std::string_view text);
XmpDocumentKind classify_xmp_document(std::string_view text);

// The owned properties of a well-formed XMP document, in attribute or element form; for each,
// the first occurrence in document order. None when the text is not a well-formed XMP document.
std::optional<XmpRawProperties> read_xmp_properties_xml(std::string_view text);

// The document with `description` (control characters dropped) as the single rdf:Alt item of
// dc:description in language `lang`, the dc namespace declared where it is needed. None when the
// text is not a well-formed XMP document.
std::optional<std::string> set_xmp_description(std::string_view text, const std::string& description,
                                               std::string_view lang);

// Brings the owned properties of a foreign document in line with `desired` (the texts this
// program would write; see xmp_properties_for). A property whose value already reads the same
// way is left exactly as it is; one whose value differs is set in place or added; one that
// `desired` leaves out is removed. Returns the text unchanged when nothing differs (and it had no
// NUL bytes to lose), and none when the document is not a well-formed XMP document.
std::optional<std::string> update_foreign_xmp(std::string_view text, const XmpRawProperties& desired);

}  // namespace tessaron
