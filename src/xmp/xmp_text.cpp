#include "xmp/xmp_text.h"

#include <array>

namespace tessaron {

namespace {

// Replaces every non-overlapping occurrence of `from`, scanning left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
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
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

std::string xmp_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default:
                if (!is_forbidden_in_xml(c)) out += c;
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
    std::string needle(name);
    needle += "=\"";
    const size_t at = text.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t start = at + needle.size();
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
        const size_t li = body.find(ITEM_OPEN, pos);
        if (li == std::string_view::npos) break;
        const size_t gt = body.find('>', li + ITEM_OPEN.size());
        if (gt == std::string_view::npos) break;
        const size_t end = body.find(ITEM_CLOSE, gt + 1);
        if (end == std::string_view::npos) break;
        const std::string_view item = trim_white_space(body.substr(gt + 1, end - gt - 1));
        if (!item.empty()) items.push_back(xmp_unescape(item));
        pos = end + ITEM_CLOSE.size();
    }
    return items;
}

}  // namespace tessaron
