/*
 * Cleans, escapes and searches the text of XMP sidecars with string operations alone. On the way
 * out, xmp_escape passes its input through xml_allowed_text and then turns markup and line
 * characters into entities. On the way in, read_xmp_attr and read_xmp_list cut values out between
 * fixed delimiters and trim them; the list look-up also undoes the escaping, while the attribute
 * look-up returns the text still escaped, for xmp_unescape to decode. The delimiters work because
 * escaped values hold no bare quote or angle bracket. No state is kept between calls.
 */
#include "xmp/xmp_text.h"

#include <array>
#include <cstdint>

#include "common/utf8.h"

namespace tessaron {

namespace {

// Replaces every non-overlapping occurrence of `from`, scanning left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // `from` must not be empty: find would hit at the same position each time and the loop would
    // never end. Text put in is not scanned again, so "&amp;amp;" becomes "&amp;" in one call.
    while (true) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// The multi-byte UTF-8 encodings of the non-ASCII white-space characters.
constexpr std::array<std::string_view, 17> WIDE_SPACES = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
};
constexpr std::array<std::string_view, 2> MORE_WIDE_SPACES = {"\xE2\x81\x9F", "\xE3\x80\x80"};

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white-space character at the start (or end) of `text`, 0 when there is none.
size_t leading_space(std::string_view text) {
    if (text.empty()) return 0;
    if (is_ascii_space(text.front())) return 1;
    for (std::string_view s : WIDE_SPACES)
        if (text.starts_with(s)) return s.size();
    for (std::string_view s : MORE_WIDE_SPACES)
        if (text.starts_with(s)) return s.size();
    return 0;
}

// Comparing whole sequences from the end is enough: each one begins with a lead byte, so in
// well-formed UTF-8 a match cannot be the tail of a longer character.
size_t trailing_space(std::string_view text) {
    if (text.empty()) return 0;
    if (is_ascii_space(text.back())) return 1;
    for (std::string_view s : WIDE_SPACES)
        if (text.ends_with(s)) return s.size();
    for (std::string_view s : MORE_WIDE_SPACES)
        if (text.ends_with(s)) return s.size();
    return 0;
}

}  // namespace

bool is_forbidden_in_xml(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
    // cast keeps multi-byte characters from being taken for control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Bytes of the UTF-8 sequence a lead byte announces; 0 for a byte that cannot start one.
size_t announced_length(uint8_t b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    // Left over are the continuation bytes (0x80-0xBF), 0xC0 and 0xC1, which could only start
    // overlong forms, and 0xF5 and up, which would go past U+10FFFF.
    return 0;
}

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string xml_allowed_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<uint8_t>(text[i]);
        if (b0 < 0x80) {
            if (!is_forbidden_in_xml(text[i])) out += text[i];
            ++i;
            continue;
        }
        const size_t n = announced_length(b0);
        // These sequences are dropped whole, ahead of the validity check. A surrogate half is not
        // well-formed UTF-8 and would otherwise leave three replacement characters, one per byte;
        // U+FFFE and U+FFFF are well-formed UTF-8 although XML excludes them.
        if (n == 3 && i + 2 < text.size() && is_continuation(static_cast<uint8_t>(text[i + 2]))) {
            const auto b1 = static_cast<uint8_t>(text[i + 1]);
            // A surrogate half, encoded on its own: ED A0..BF xx.
            const bool surrogate = b0 == 0xED && b1 >= 0xA0 && b1 <= 0xBF;
            // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
            const bool non_character = b0 == 0xEF && b1 == 0xBF && (static_cast<uint8_t>(text[i + 2]) & 0xFE) == 0xBE;
            if (surrogate || non_character) {
                i += 3;
                continue;
            }
        }
        if (n != 0 && i + n <= text.size() && is_valid_utf8(text.substr(i, n))) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // Only one byte is consumed, so reading resumes at the very next one: in E2 82 41 the
            // first two bytes each become U+FFFD and the letter A is kept.
            out += REPLACEMENT_CHARACTER;
            ++i;
        }
    }
    return out;
}

std::string xmp_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each cleaned character is mapped once, so the ampersand of an entity just written is not
    // escaped again: a<b&c gives a&lt;b&amp;c. The apostrophe passes through unchanged, so
    // attribute values must stand in double quotes.
    for (char c : xml_allowed_text(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string xmp_unescape(std::string_view text) {
    // One pass per entity, in this order, so that "&amp;lt;" comes back as "&lt;" and not "<".
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string out = replace_all(text, "&#9;", "\t");
    out = replace_all(out, "&#10;", "\n");
    out = replace_all(out, "&#13;", "\r");
    out = replace_all(out, "&quot;", "\"");
    out = replace_all(out, "&gt;", ">");
    out = replace_all(out, "&lt;", "<");
    return replace_all(out, "&amp;", "&");
}

std::string_view trim_white_space(std::string_view text) {
    while (size_t n = leading_space(text)) text.remove_prefix(n);
    while (size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

std::optional<std::string> read_xmp_attr(std::string_view text, std::string_view name) {
    // The equals sign and the double quote must follow the name directly: an attribute in single
    // quotes or with blanks around the sign is not found.
    std::string needle(name);
    needle += "=\"";
    const size_t at = text.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t start = at + needle.size();
    // A quote inside a value is written as &quot; by xmp_escape, so the next bare quote is the
    // closing one.
    const size_t end = text.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view value = trim_white_space(text.substr(start, end - start));
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> read_xmp_list(std::string_view text, std::string_view name) {
    std::vector<std::string> items;
    std::string open = "<";
    open.append(name).append(">");
    std::string close = "</";
    close.append(name).append(">");
    const size_t from = text.find(open);
    if (from == std::string_view::npos) return items;
    const size_t body_start = from + open.size();
    const size_t to = text.find(close, body_start);
    if (to == std::string_view::npos) return items;
    const std::string_view body = text.substr(body_start, to - body_start);

    constexpr std::string_view ITEM_OPEN = "<rdf:li";
    constexpr std::string_view ITEM_CLOSE = "</rdf:li>";
    size_t pos = 0;
    while (true) {
        // The tag is matched without its ">" so that attributes such as xml:lang may follow the
        // name.
        const size_t li = body.find(ITEM_OPEN, pos);
        if (li == std::string_view::npos) break;
        const size_t gt = body.find('>', li + ITEM_OPEN.size());
        if (gt == std::string_view::npos) break;
        const size_t end = body.find(ITEM_CLOSE, gt + 1);
        // An item without its closing tag ends the search, but the items gathered before it are
        // still returned.
        if (end == std::string_view::npos) break;
        const std::string_view item = trim_white_space(body.substr(gt + 1, end - gt - 1));
        // The item was trimmed while still escaped, so a line feed written as &#10; at its end
        // survives the trimming and is decoded here.
        if (!item.empty()) items.push_back(xmp_unescape(item));
        pos = end + ITEM_CLOSE.size();
    }
    return items;
}

}  // namespace tessaron
