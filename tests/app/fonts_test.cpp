// Every character of every interface text has a glyph of its own in the built font atlas.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/fonts.h"
#include "app/ui/texts.h"
#include "platform/font_files.h"
#include "harness.h"

using namespace harness;

namespace {

// Decodes UTF-8 text into code points, so "é", two bytes long, gives the single value U+00E9.
std::vector<uint32_t> code_points(std::string_view s) {
    std::vector<uint32_t> out;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        // Without this stop, a decoder that consumed nothing would leave p in place and the loop
        // would never end.
        if (n <= 0) break;
        out.push_back(c);
        p += n;
    }
    return out;
}

}  // namespace

TEST(Fonts, FamiliesAreFoundThroughFontconfig) {
    EXPECT_FALSE(platform::find_font_file("DejaVu Sans").empty());
    EXPECT_FALSE(platform::find_font_file("DejaVu Sans Mono").empty());
    EXPECT_FALSE(platform::find_font_file("Symbola").empty());
    // Fontconfig matching normally offers a substitute for an unknown family. An empty result here
    // shows that no substitute is passed off as the requested font.
    EXPECT_TRUE(platform::find_font_file("No Such Family 1234").empty());
}

TEST(Fonts, EveryTextCharacterHasAGlyph) {
    Harness h;  // builds the atlas with the real fonts
    // Each size is looked up separately, since a glyph present at one size proves nothing for
    // another.
    for (float size : {10.0f, 11.0f, 11.5f, 12.0f, 12.5f, 13.5f}) {
        ImFont* f = ui::font(size);
        ASSERT_NE(f, nullptr);
        for (std::string_view text : txt::all_texts())
            for (uint32_t cp : code_points(text))
                EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr)
                    << "U+" << std::hex << cp << " in \"" << text << "\" at size " << size;
    }
    // The fixed-width font is checked against this sample of accents and symbols, not against the
    // full list of texts. FindGlyphNoFallback returns null for a missing character, where
    // FindGlyph would hide the gap behind the fallback glyph.
    for (uint32_t cp : code_points("Ouvrez un dossier — É à ★ ✕ ✓ ⏳ ⬇ ⧉ ⊞ ↺ ▶ ⚡ ✎ ✏ › · …"))
        EXPECT_NE(ui::mono_font()->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr) << std::hex << cp;
}

TEST(Fonts, EmojiStandInsArePaintedFromTheEmojiFont) {
    Harness h;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int w = 0, hgt = 0;
    // The pixel buffer belongs to the atlas and must not be freed here.
    atlas->GetTexDataAsRGBA32(&pixels, &w, &hgt);
    for (const auto& g : txt::EMOJI_GLYPHS) {
        const ImFontGlyph* glyph = ui::font(12.5f)->FindGlyphNoFallback(g.stand_in);
        ASSERT_NE(glyph, nullptr);
        // The glyph's rectangle in the atlas holds ink, not an empty box.
        const int x0 = static_cast<int>(glyph->U0 * static_cast<float>(w)), x1 = static_cast<int>(glyph->U1 * static_cast<float>(w));
        // Texture coordinates are fractions of the atlas, so 0.25 in a 1024-pixel height is row
        // 256.
        const int y0 = static_cast<int>(glyph->V0 * static_cast<float>(hgt)), y1 = static_cast<int>(glyph->V1 * static_cast<float>(hgt));
        int inked = 0;
        // Each pixel takes four bytes, the last being alpha. A pixel counts as ink when its alpha
        // exceeds 64 of 255, and the comparison adds 1 or 0.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) inked += pixels[4 * (y * w + x) + 3] > 64;
        EXPECT_GT(inked, 15) << std::hex << g.emoji;
    }
}
