/*
 * Converts text one code point at a time in either direction; malformed input yields none, not a
 * partial or patched string.
 */
#include "platform/utf16.h"

#include <cstdint>

#include "common/utf8.h"

namespace tessaron::platform {

std::optional<std::u16string> utf8_to_utf16(std::string_view text) {
    // The decoding below reads continuation bytes without checking them, so it relies on this
    // test: a sequence cut short would otherwise be read past the end.
    if (!is_valid_utf8(text)) return std::nullopt;
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<uint8_t>(text[i]);
        auto cont = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(text[i + k]) & 0x3Fu); };
        uint32_t cp;
        if (b0 < 0x80) {
            cp = b0;
            i += 1;
        } else if (b0 < 0xE0) {
            cp = ((b0 & 0x1Fu) << 6) | cont(1);
            i += 2;
        } else if (b0 < 0xF0) {
            cp = ((b0 & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
            i += 3;
        } else {
            cp = ((b0 & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
            i += 4;
        }
        // Code points past 0xFFFF need a surrogate pair: F0 9F 98 80 decodes to 0x1F600, less
        // 0x10000 is 0xF600, which splits into 0x3D and 0x200, giving D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view text) {
    std::string out;
    // Only a starting size: a single unit can need three bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            // Skips the low surrogate just used; the next round would otherwise reject it as
            // unpaired.
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        append_utf8(out, cp);
    }
    return out;
}

}  // namespace tessaron::platform
