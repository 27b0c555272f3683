/*
 * Turns filesystem paths into UTF-8 text and picks out the last name and its extension. Splitting
 * works on the path's native characters through last_component, which returns a view into the
 * path's own string, so nothing is copied until to_utf8 converts the chosen piece. That conversion
 * also reports whether anything had to be replaced: the whole-path function ignores the report and
 * keeps the replacements, while the two name functions return nothing instead of altered text.
 */
#include "decoder/path_text.h"

#include <string_view>
#include <type_traits>

#include "common/utf8.h"

namespace tessaron::decoder {

namespace {

using NativeChar = std::filesystem::path::value_type;
using NativeView = std::basic_string_view<NativeChar>;

bool is_separator(NativeChar c) {
#ifdef _WIN32
    return c == L'/' || c == L'\\';
#else
    return c == '/';
#endif
}

// Native characters to UTF-8; `valid` turns false when something had to be replaced.
template <class Char>
std::string to_utf8(std::basic_string_view<Char> s, bool& valid) {
    // One-byte characters are taken to be UTF-8 already, so valid input is copied unchanged; wider
    // ones are decoded as UTF-16 below.
    if constexpr (sizeof(Char) == 1) {
        const std::string_view bytes(reinterpret_cast<const char*>(s.data()), s.size());
        valid = is_valid_utf8(bytes);
        return valid ? std::string(bytes) : utf8_lossy(bytes);
    } else {
        std::string out;
        valid = true;
        const auto append_utf8 = [](std::string& o, char32_t cp) {
            if (cp < 0x80) {
                o += static_cast<char>(cp);
            } else if (cp < 0x800) {
                o += static_cast<char>(0xC0 | (cp >> 6));
                o += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                o += static_cast<char>(0xE0 | (cp >> 12));
                o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                o += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                o += static_cast<char>(0xF0 | (cp >> 18));
                o += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                o += static_cast<char>(0x80 | (cp & 0x3F));
            }
        };
        for (size_t i = 0; i < s.size(); ++i) {
            const char32_t u = static_cast<char16_t>(s[i]);
            // The bound on i + 1 keeps a high surrogate at the very end from reading past the
            // view; it then falls through to the unpaired case.
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size()) {
                const char32_t low = static_cast<char16_t>(s[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Each half carries 10 bits above the 0x10000 base: D83D DE00 gives 0x10000 +
                    // 0xF400 + 0x200 = 0x1F600. The extra ++i skips the low half.
                    append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            if (u >= 0xD800 && u <= 0xDFFF) {
                valid = false;
                append_utf8(out, 0xFFFD);
            } else {
                append_utf8(out, u);
            }
        }
        return out;
    }
}

// The last normal component in native characters; empty when there is none.
NativeView last_component(NativeView s) {
    // Each further pass drops a trailing "." and then its separators, so "a/b/." becomes "a/b/"
    // and yields "b". The view shrinks every time, so the loop ends.
    while (true) {
        while (!s.empty() && is_separator(s.back())) s.remove_suffix(1);
        size_t start = s.size();
        while (start > 0 && !is_separator(s[start - 1])) --start;
        const NativeView name = s.substr(start);
        // "." components are skipped except as the whole path
        if (name.size() == 1 && name[0] == NativeChar('.') && start > 0) {
            s = s.substr(0, start);
            continue;
        }
        if (name.size() == 1 && name[0] == NativeChar('.')) return {};
        if (name.size() == 2 && name[0] == NativeChar('.') && name[1] == NativeChar('.')) return {};
#ifdef _WIN32
        // a drive prefix such as "C:" is not a file name
        if (start == 0 && name.size() == 2 && name[1] == L':') return {};
#endif
        return name;
    }
}

}  // namespace

std::string path_text_lossy(const std::filesystem::path& path) {
    bool valid = true;
    return to_utf8(NativeView(path.native()), valid);
}

std::optional<std::string> last_component_text(const std::filesystem::path& path) {
    const NativeView name = last_component(path.native());
    if (name.empty()) return std::nullopt;
    bool valid = true;
    std::string text = to_utf8(name, valid);
    if (!valid) return std::nullopt;
    return text;
}

std::optional<std::string> lowercase_extension(const std::filesystem::path& path) {
    const NativeView name = last_component(path.native());
    const size_t dot = name.rfind(NativeChar('.'));
    // A name ending in its dot, such as "photo.", passes this test and gives an empty string, not
    // nullopt.
    if (dot == NativeView::npos || dot == 0) return std::nullopt;
    bool valid = true;
    // Only the part after the dot is converted, so invalid text earlier in the name does not lose
    // the extension.
    std::string ext = to_utf8(name.substr(dot + 1), valid);
    if (!valid) return std::nullopt;
    return ascii_lower(ext);
}

}  // namespace tessaron::decoder
