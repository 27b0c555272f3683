#include "vars/file_name.h"

#include <cstdint>

namespace tessaron {

namespace {

bool is_forbidden_ascii(unsigned char c) {
    switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return true;
        default:
            return c < 0x20 || c == 0x7F;
    }
}

// Length in bytes of the white-space character starting at text[i], 0 when there is none there.
// ASCII blanks and the Unicode spaces a pasted name may carry (no-break, thin, ideographic…).
size_t white_space_at(std::string_view text, size_t i) {
    const auto b = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    const unsigned c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && b(1) == 0xA0) return 2;  // U+00A0 (U+0085 is already a "-")
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
        return 3;  // U+2000–U+200A, U+2028, U+2029, U+202F
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Length of the white-space character ending just before text[end], 0 when there is none.
size_t white_space_before(std::string_view text, size_t end) {
    for (size_t len = 1; len <= 3 && len <= end; ++len)
        if (white_space_at(text, end - len) == len) return len;
    return 0;
}

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end) {
        const size_t n = white_space_at(text, begin);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        const size_t n = white_space_before(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

std::string replace_forbidden_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (is_forbidden_ascii(c)) {
            out += '-';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '-';  // C1 control characters U+0080–U+009F
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string sanitize_file_name(std::string_view text) {
    const std::string replaced = replace_forbidden_characters(text);
    std::string_view s = trim_white_space(replaced);
    // A name never starts with a dot (a hidden file, or ".." once joined) nor with a dash (an
    // option to every command-line tool the file is later given to), whatever mix of them, blanks
    // and replaced characters the text began with: "../../x" gives "x", not "-..-x".
    for (size_t before = std::string_view::npos; s.size() != before;) {
        before = s.size();
        while (!s.empty() && (s.front() == '.' || s.front() == '-')) s.remove_prefix(1);
        s = trim_white_space(s);
    }
    while (!s.empty() && s.back() == '.') s.remove_suffix(1);
    return std::string(trim_white_space(s));
}

}  // namespace tessaron
