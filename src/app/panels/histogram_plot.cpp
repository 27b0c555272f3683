// The inspector's "HISTOGRAMME" section: the RGB plot of the current photo as edited (its preview
// when it has neither adjustments nor a crop) and the channel means under it.
#include <algorithm>
#include <cstdio>

#include "app/panels/details_sections.h"
#include "app/photo_app.h"
#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"

namespace tessaron::ui {

namespace {

constexpr float PLOT_HEIGHT = 100.0f;
constexpr ImU32 PLOT_BACK = rgb(0x0E, 0x0F, 0x11);
constexpr ImU32 PLOT_OUTLINE = rgb(0x2A, 0x2E, 0x34);
constexpr ImU32 CHANNEL_FILL[3] = {rgb(226, 109, 109, 140), rgb(111, 195, 135, 140), rgb(106, 167, 232, 140)};
constexpr ImU32 CHANNEL_DOT[3] = {rgb(0xE2, 0x6D, 0x6D), rgb(0x6F, 0xC3, 0x87), rgb(0x6A, 0xA7, 0xE8)};
constexpr float CHANNEL_OFFSET[3] = {6.0f, 2.0f, -2.0f};

}  // namespace

std::string channel_mean_text(std::string_view letter, const Histogram* histogram, HistogramChannel channel) {
    std::string out(letter);
    if (!histogram) return out + std::string(txt::MEAN_MISSING);
    char buf[16];
    std::snprintf(buf, sizeof buf, " %3u", channel_mean_percent(*histogram, channel));
    return out + buf + std::string(txt::PERCENT);
}

void draw_histogram_plot(const Histogram* histogram, float width) {
    const ImVec2 a = ImGui::GetCursorScreenPos();
    width = std::max(1.0f, width);
    const ImVec2 b(a.x + width, a.y + PLOT_HEIGHT);
    ImGui::Dummy(ImVec2(width, PLOT_HEIGHT));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, PLOT_BACK, 4.0f);
    if (!histogram) {
        const ImVec2 s = measure_text(12.0f, txt::MISSING);
        draw_text(dl, ImVec2((a.x + b.x - s.x) / 2, (a.y + b.y - s.y) / 2), 12.0f, color::HINT, txt::MISSING);
    } else {
        const auto heights = histogram_plot_heights(*histogram);
        // The toolkit fills convex shapes only, so each channel's area is laid down as one
        // trapezoid per pair of neighbouring points. Neighbours share their edge exactly, so no seam
        // shows between them.
        for (size_t c = 0; c < 3; ++c) {
            const float off = CHANNEL_OFFSET[c];
            auto x_at = [&](size_t i) {
                return std::clamp(a.x + off + width * static_cast<float>(i) / float(HISTOGRAM_BINS - 1), a.x, b.x);
            };
            auto y_at = [&](size_t i) { return b.y - PLOT_HEIGHT * heights[c][i]; };
            // The closed path starts at (left + offset, bottom) and ends at (right + offset, bottom),
            // both clamped: with a positive offset the strip left of the first point stays empty.
            for (size_t i = 0; i + 1 < HISTOGRAM_BINS; ++i) {
                const float x0 = x_at(i), x1 = x_at(i + 1);
                if (x1 <= x0) continue;
                const ImVec2 quad[4] = {{x0, b.y}, {x0, y_at(i)}, {x1, y_at(i + 1)}, {x1, b.y}};
                dl->AddConvexPolyFilled(quad, 4, CHANNEL_FILL[c]);
            }
        }
    }
    dl->AddRect(a, b, PLOT_OUTLINE, 4.0f, 0, 1.0f);
}

void draw_histogram_section(PhotoApp& app, const std::optional<std::string>& photo) {
    const Histogram* histogram = nullptr;
    if (photo) histogram = app.develop().shown_histogram(*photo);
    draw_histogram_plot(histogram, ImGui::GetContentRegionAvail().x - 14);
    // The channel means: a dot and its text each, on one row.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = 18.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float x = p.x + 4;
    for (size_t c = 0; c < 3; ++c) {
        dl->AddCircleFilled(ImVec2(x + 3.5f, p.y + h / 2), 3.5f, CHANNEL_DOT[c], 12);
        const std::string text =
            channel_mean_text(txt::MEAN_LETTERS[c], histogram, static_cast<HistogramChannel>(c));
        draw_text_vcentered(dl, x + 11, p.y + h / 2, text_size::SMALL, color::SECONDARY, text);
        x += 11 + std::max(56.0f, measure_text(text_size::SMALL, text).x + 16);
    }
    ImGui::Dummy(ImVec2(x - p.x, h));
}

}  // namespace tessaron::ui
