#pragma once
// The plain-text side of XMP sidecars: escaping for attribute and element text, and the two
// look-ups the import uses on documents this program wrote (first attribute by name, items of a
// list property). They search the text; they do not parse XML.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

// Control characters other than tab, line feed and carriage return (U+0000-U+001F) cannot appear
// in an XML 1.0 document in any form: a reader such as exiv2 rejects the whole sidecar.
bool is_forbidden_in_xml(char c);

// The one rule for every text a sidecar is written with: the characters XML 1.0 cannot carry in
// any form are dropped (the control characters above, U+FFFE, U+FFFF, and surrogate halves
// U+D800-U+DFFF, which the XML parser makes of a character reference such as "&#xD800;"), and
// each byte that is not part of well-formed UTF-8 becomes U+FFFD. A reader such as exiv2 rejects
// the whole sidecar for a single one of them ("XMP Toolkit error 201").
std::string xml_allowed_text(std::string_view text);

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;"; tab, line feed and carriage
// return as "&#9;", "&#10;", "&#13;" (an XML reader turns them into blanks in attribute values,
// and carriage returns into line feeds anywhere, when they are written as they are); the text is
// first cleaned with xml_allowed_text.
std::string xmp_escape(std::string_view text);

// Undoes xmp_escape: "&#9;", "&#10;", "&#13;", "&quot;", "&gt;", "&lt;", then "&amp;". Other
// entities stay as they are.
std::string xmp_unescape(std::string_view text);

// The value of the first `name="..."` in the document, trimmed of white space, as found (not
// unescaped). None when the name is missing, the closing quote is missing or the value is empty.
std::optional<std::string> read_xmp_attr(std::string_view text, std::string_view name);

// The items of the first `<name>...</name>`: every `<rdf:li ...>item</rdf:li>` inside it, trimmed
// and unescaped, empty items left out. Empty when the element (without attributes of its own) or
// its closing tag is missing.
std::vector<std::string> read_xmp_list(std::string_view text, std::string_view name);

// The text without the Unicode white space at both ends (ASCII blanks and controls 9-13, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string_view trim_white_space(std::string_view text);

}  // namespace tessaron
