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

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;"; tab, line feed and carriage
// return as "&#9;", "&#10;", "&#13;" (an XML reader turns them into blanks in attribute values,
// and carriage returns into line feeds anywhere, when they are written as they are); the other
// control characters are dropped.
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
