/*
 * Decides from its name alone whether a model reads images, and picks a default on that basis.
 * Names are made valid UTF-8, lower-cased one code point at a time, then searched for known
 * fragments. The decoder trusts its input, so validation has to come first.
 */
#include "ai/vision_models.h"

#include <locale.h>
#include <wctype.h>

#include "common/utf8.h"

namespace tessaron::ai {

namespace {

// Decodes one UTF-8 sequence of valid input at `i`, advancing it.
char32_t decode(std::string_view s, size_t& i) {
    // The cast matters where char is signed: a lead byte such as 0xC3 would be negative and pass
    // for ASCII.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    if (c < 0xE0) {
        // For "é", bytes C3 A9: 0x03 << 6 gives 0xC0, and 0x29 from the second byte makes U+00E9.
        const char32_t cp = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
        i += 2;
        return cp;
    }
    if (c < 0xF0) {
        const char32_t cp = ((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
        i += 3;
        return cp;
    }
    const char32_t cp = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) | ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu);
    i += 4;
    return cp;
}

// The inverse of decode: the thresholds pick the shortest form. U+00E9 is below 0x800, so it
// becomes 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The C.UTF-8 locale's character table, made once and kept for the life of the program; none when
// the system lacks it (then only the Latin letters of utf8_lower are lowered).
locale_t utf8_locale() {
    // A failed newlocale is remembered too: the static is initialised once, even when several
    // threads call this together.
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    // decode reads continuation bytes without checking the length, so a truncated sequence must be
    // replaced before the loop.
    const std::string valid = is_valid_utf8(text) ? std::string(text) : utf8_lossy(text);
    const locale_t loc = utf8_locale();
    if (loc == static_cast<locale_t>(nullptr)) return utf8_lower(valid);
    std::string out;
    // Only a first estimate: a lower-case letter can take more bytes than its capital, and the
    // string then grows.
    out.reserve(valid.size());
    for (size_t i = 0; i < valid.size();) {
        const char32_t cp = decode(valid, i);
        const wint_t lower = towlower_l(static_cast<wint_t>(cp), loc);
        // A mapping that would leave Unicode (it never does) keeps the character as it is.
        encode(lower <= 0x10FFFF ? static_cast<char32_t>(lower) : cp, out);
    }
    return out;
}

bool is_vision_model(std::string_view name) {
    // Fragments must be written in lower case, since they are compared with the lowered name.
    static constexpr std::string_view fragments[] = {
        "gemma3",    "gemma4", "gemma:4", "llava",  "bakllava", "moondream", "minicpm",   "qwen",
        "internvl", "paligemma", "pixtral", "cogvlm", "phi3v",    "phi-3v",    "llama3.2v", "vision"};
    const std::string lower = unicode_lower(name);
    const std::string_view n = lower;
    for (std::string_view f : fragments)
        if (n.find(f) != std::string_view::npos) return true;
    // "x-vl", "x-vl:7b" and "x:vl-2b" match; "x-vlm" does not, because "-vl" must end the name or
    // stand before the colon.
    return n.ends_with("-vl") || n.find("-vl:") != std::string_view::npos || n.find(":vl") != std::string_view::npos;
}

void choose_default_model(std::string& selected, const std::vector<ModelInfo>& models) {
    // While no vision model is found the selection stays empty, so a later call with a new list
    // can still fill it.
    if (!selected.empty()) return;
    for (const ModelInfo& m : models) {
        if (is_vision_model(m.name)) {
            selected = m.name;
            return;
        }
    }
}

}  // namespace tessaron::ai
