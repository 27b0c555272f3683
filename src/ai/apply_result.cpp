/*
 * Writes a finished AI result into the open folder's ratings, descriptions and develop settings.
 * apply_ai_result drops errors and results for photos outside the open list, then dispatches on
 * the payload type to the setters. What the caller must follow up on, namely new descriptions and
 * replaced adjustments, is collected in the returned AiApplied.
 */
#include "ai/apply_result.h"

#include <algorithm>

namespace tessaron::ai {

namespace {

// Compares whole path strings, so the path must be spelled exactly as in the list. This check has
// to come before any metas[path] or adjusts[path], because indexing would create an entry for a
// foreign photo.
bool in_open_list(const AiCatalog& catalog, const std::string& path) {
    return std::find(catalog.photos.begin(), catalog.photos.end(), path) != catalog.photos.end();
}

void set_description(AiCatalog& catalog, const std::string& path, const std::string& text, AiApplied& out) {
    catalog.metas[path].ai_description = text;
    out.descriptions.emplace_back(path, text);
}

void set_rating(AiCatalog& catalog, const std::string& path, uint8_t artistic, uint8_t technical, uint8_t overall,
                const std::string& comment) {
    ImageMeta& meta = catalog.metas[path];
    meta.ai_rating_artistic = artistic;
    meta.ai_rating_technical = technical;
    meta.ai_rating_overall = overall;
    meta.ai_rating_comment = comment;
    // Stars already given are kept: with overall 4, a photo at 0 stars goes to 4, while one at 2
    // stays at 2. The AI ratings above are overwritten each time.
    if (meta.stars == 0) meta.stars = std::min<uint8_t>(overall, 5);
}

void set_corrections(AiCatalog& catalog, const std::string& path, const XmpCorrections& c, AiApplied& out) {
    const auto adjust = corrections_to_adjust(c);
    // With no usable correction, the photo's existing adjustments stay as they are and it is not
    // reported as changed.
    if (!adjust) return;
    catalog.adjusts[path] = *adjust;
    out.develop_changed.push_back(path);
}

}  // namespace

// The values are positional and follow the order of AdjustParams, not that of XmpCorrections:
// contrast is sixth here but second there. All are floats, so a swapped pair would still compile.
// An exposure of 2.5 is clamped to 1 before the zero test.
std::optional<AdjustParams> corrections_to_adjust(const XmpCorrections& c) {
    const AdjustParams p = clamped_to_ranges(AdjustParams{c.exposure, c.highlights, c.shadows, c.whites, c.blacks,
                                                          c.contrast, c.temperature, c.tint, c.vibrance,
                                                          c.saturation, c.texture, c.clarity, c.dehaze});
    if (p.is_zero()) return std::nullopt;
    return p;
}

AiApplied apply_ai_result(const AiResult& result, AiCatalog& catalog) {
    AiApplied out;
    if (std::holds_alternative<payload::Error>(result.payload)) return out;
    if (!in_open_list(catalog, result.path)) return out;
    const std::string& path = result.path;
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, payload::Description>) {
                set_description(catalog, path, p.text, out);
            } else if constexpr (std::is_same_v<P, payload::Rating>) {
                set_rating(catalog, path, p.artistic, p.technical, p.overall, p.comment);
            } else if constexpr (std::is_same_v<P, payload::Corrections>) {
                set_corrections(catalog, path, p.values, out);
            } else if constexpr (std::is_same_v<P, payload::All>) {
                set_description(catalog, path, p.description, out);
                set_rating(catalog, path, p.artistic, p.technical, p.overall, p.comment);
                set_corrections(catalog, path, p.corrections, out);
            } else if constexpr (std::is_same_v<P, payload::BestPick>) {
                // Like "✓ Garder cette photo": the other photos considered are rejected, rated or not.
                for (const std::string& other : p.burst)
                    if (other != p.best && in_open_list(catalog, other)) catalog.metas[other].reject = true;
                // This entry is in the open list, since run_best_pick sets result.path to the same
                // photo and that path was checked above. A comment from an earlier rating is kept
                // in preference to the best-pick message.
                ImageMeta& best = catalog.metas[p.best];
                if (!best.ai_rating_comment) best.ai_rating_comment = p.message;
            }
        },
        result.payload);
    // A rating or a best pick changes only metas, so for those the returned lists are empty.
    return out;
}

}  // namespace tessaron::ai
