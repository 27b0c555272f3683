/*
 * Builds the font atlas and hands out its fonts by size. load_fonts collects the characters
 * needed, adds each text size with Symbola merged in, and reserves a rectangle for each emoji that
 * has a visible shape. Once the atlas is built and those rectangles have positions, the emoji are
 * rasterised straight into its pixels. The fonts are kept in file-level pointers, which font() and
 * mono_font() read, falling back to ImGui's current font while they are null.
 */
#include "app/ui/fonts.h"

#include <imgui.h>
#include <stb_truetype.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/ui/texts.h"
#include "platform/font_files.h"

namespace tessaron::ui {

namespace {

constexpr std::array<float, 7> SIZES = {10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.5f};
constexpr float MONO_SIZE = 12.0f;

// Index for index with SIZES. The atlas owns the fonts, so these pointers are good only until it
// is cleared or destroyed.
std::array<ImFont*, SIZES.size()> g_fonts{};
ImFont* g_mono = nullptr;

// Glyph ranges must outlive the atlas: keep them in static storage.
ImVector<ImWchar>& text_ranges() {
    static ImVector<ImWchar> r;
    return r;
}

void build_ranges(ImFontAtlas* atlas) {
    ImFontGlyphRangesBuilder b;
    b.AddRanges(atlas->GetGlyphRangesDefault());  // Basic Latin + Latin-1 Supplement
    // Pairs of first and last code point, both inclusive; the closing 0 ends the list.
    static const ImWchar extra[] = {0x0100, 0x017F,   // Latin Extended-A (names in file names, IPTC)
                                    0x2010, 0x2027,   // dashes, quotes, bullet, ellipsis
                                    0x20AC, 0x20AC,   // euro sign
                                    0};
    b.AddRanges(extra);
    // Adds whatever characters the interface texts use beyond the ranges above, so a new text
    // needs no change here.
    for (std::string_view t : txt::all_texts()) b.AddText(t.data(), t.data() + t.size());
    b.BuildRanges(&text_ranges());
}

std::vector<unsigned char> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened yields an empty vector, which TrueType turns into `ok` = false.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// An emoji drawn from Symbola into a custom rectangle of the atlas, placed on the text font's
// baseline the way the atlas places every other glyph.
struct EmojiRect {
    int rect_id = -1;
    // Kept so that painting can recompute the scale used when the rectangle was reserved; another
    // scale would not match its dimensions.
    float size = 0;
    uint32_t emoji = 0;
    int x0 = 0, y0 = 0;  // the glyph's bitmap box, relative to its origin on the baseline
};

// A font file held in memory for stb_truetype. `info` points into `data` instead of copying it, so
// the bytes must stay in place as long as `info` is used, and a copy of this struct would still
// refer to the original's buffer.
struct TrueType {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;
    explicit TrueType(const std::string& path) : data(read_all(path)) {
        ok = !data.empty() && stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0));
    }
    float ascent_px(float size) const {
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        // The scale maps ascent minus descent to `size` pixels. With ascent 1500, descent -500 and
        // size 12 it is 12 / 2000 = 0.006, giving an ascent of 9 pixels.
        return static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, size);
    }
};

// Reserves the emoji rectangles of one font size.
void reserve_emoji(ImFontAtlas* atlas, ImFont* f, float size, const TrueType& text_font, const TrueType& symbols,
                   std::vector<EmojiRect>& out) {
    if (!symbols.ok || !text_font.ok) return;
    const float scale = stbtt_ScaleForPixelHeight(&symbols.info, size);
    const float baseline = std::round(text_font.ascent_px(size));
    for (const auto& g : txt::EMOJI_GLYPHS) {
        int x0, y0, x1, y1, advance, bearing;
        stbtt_GetCodepointBitmapBox(&symbols.info, static_cast<int>(g.emoji), scale, scale, &x0, &y0, &x1, &y1);
        stbtt_GetCodepointHMetrics(&symbols.info, static_cast<int>(g.emoji), &advance, &bearing);
        // A glyph with an empty box has no pixels to reserve or paint.
        if (x1 <= x0 || y1 <= y0) continue;
        EmojiRect r{-1, size, g.emoji, x0, y0};
        // The glyph is registered under `g.stand_in` while its shape comes from `g.emoji`, so
        // drawn text must contain the former. The offset counts down from the top of the line and
        // y0 is negative above the baseline: baseline 11 and y0 -9 put the top at 2.
        r.rect_id = atlas->AddCustomRectFontGlyph(f, g.stand_in, x1 - x0, y1 - y0,
                                                  std::round(static_cast<float>(advance) * scale),
                                                  ImVec2(static_cast<float>(x0), baseline + static_cast<float>(y0)));
        out.push_back(r);
    }
}

// Paints the reserved emoji rectangles, white with the glyph's coverage as alpha.
void paint_emoji(ImFontAtlas* atlas, const TrueType& symbols, const std::vector<EmojiRect>& rects) {
    if (!symbols.ok) return;
    unsigned char* pixels = nullptr;
    int tex_w = 0, tex_h = 0;
    // Must follow Build(), which assigns the rectangles their positions. The atlas keeps this RGBA
    // buffer, so what is written here reaches a renderer that uploads it afterwards, but not one
    // that takes the alpha-only texture.
    atlas->GetTexDataAsRGBA32(&pixels, &tex_w, &tex_h);
    for (const EmojiRect& e : rects) {
        const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(e.rect_id);
        const float scale = stbtt_ScaleForPixelHeight(&symbols.info, e.size);
        const int w = r->Width, h = r->Height;
        std::vector<unsigned char> alpha(static_cast<size_t>(w * h));
        stbtt_MakeCodepointBitmap(&symbols.info, alpha.data(), w, h, w, scale, scale, static_cast<int>(e.emoji));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Four bytes per pixel, in rows of the whole texture's width and not the
                // rectangle's.
                unsigned char* p = pixels + 4 * ((r->Y + y) * tex_w + (r->X + x));
                p[0] = p[1] = p[2] = 255;
                p[3] = alpha[static_cast<size_t>(y * w + x)];
            }
    }
}

}  // namespace

Status load_fonts(ImFontAtlas* atlas) {
    const std::string sans = platform::find_font_file("DejaVu Sans");
    const std::string mono = platform::find_font_file("DejaVu Sans Mono");
    const std::string symbols = platform::find_font_file("Symbola");
    // Checked before the atlas is touched, so a missing font leaves the previous fonts usable.
    if (sans.empty() || mono.empty() || symbols.empty())
        return make_error("fonts missing: DejaVu Sans, DejaVu Sans Mono and Symbola are required");

    build_ranges(atlas);
    atlas->Clear();
    // Taken only after the ranges are built, because the vector may move its storage while it
    // grows.
    const ImWchar* ranges = text_ranges().Data;
    const TrueType sans_tt(sans), mono_tt(mono), symbols_tt(symbols);
    std::vector<EmojiRect> emoji_rects;

    auto add = [&](const std::string& file, const TrueType& tt, float size) {
        ImFontConfig cfg;
        cfg.OversampleH = 2;
        ImFont* f = atlas->AddFontFromFileTTF(file.c_str(), size, &cfg, ranges);
        ImFontConfig merge;
        // Merging goes into the font added last, so this call must directly follow the one for
        // `file`. Characters that font already has keep its glyphs; Symbola fills in the rest.
        merge.MergeMode = true;
        merge.OversampleH = 2;
        atlas->AddFontFromFileTTF(symbols.c_str(), size, &merge, ranges);
        reserve_emoji(atlas, f, size, tt, symbols_tt, emoji_rects);
        return f;
    };
    for (size_t i = 0; i < SIZES.size(); ++i) g_fonts[i] = add(sans, sans_tt, SIZES[i]);
    g_mono = add(mono, mono_tt, MONO_SIZE);
    if (!atlas->Build()) return make_error("font atlas could not be built");
    paint_emoji(atlas, symbols_tt, emoji_rects);
    return ok_status();
}

ImFont* font(float size) {
    size_t best = 0;
    // The strict comparison leaves a tie with the smaller size: 13.0 lies midway between 12.5 and
    // 13.5 and gets 12.5. Sizes beyond either end get the nearest one, so 20 gets 13.5.
    for (size_t i = 1; i < SIZES.size(); ++i)
        if (std::fabs(SIZES[i] - size) < std::fabs(SIZES[best] - size)) best = i;
    return g_fonts[best] ? g_fonts[best] : ImGui::GetFont();
}

ImFont* mono_font() { return g_mono ? g_mono : ImGui::GetFont(); }

}  // namespace tessaron::ui
