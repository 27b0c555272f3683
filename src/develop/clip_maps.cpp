/*
 * Counts, for each grid cell, how many samples are blown out or crushed to black, and stores both
 * counts as shares of 255. One pass over the picture fills three tallies per cell: samples, bright
 * ones and dark ones. The shares are taken once the pass is over, because a cell gathers samples
 * from many rows. A separate function turns a stored share into an overlay's opacity.
 */
#include "develop/clip_maps.h"

#include <algorithm>
#include <cmath>

#include "develop/analysis_grid.h"

namespace tessaron {

namespace {

constexpr uint32_t CELL_PIXELS = 16;
constexpr uint32_t MIN_CELLS = 4;
constexpr uint64_t FULL_SAMPLING_LIMIT = 3'000'000;
constexpr uint8_t SHOWN_FROM = 51;

// One sample in five gives exactly 51, the first value that is shaded, while one in 300 rounds
// down to 0.
uint8_t share_of(uint64_t part, uint64_t whole) {
    return whole == 0 ? 0 : static_cast<uint8_t>(std::min<uint64_t>(255, part * 255 / whole));
}

}  // namespace

ClipMaps compute_clip_maps(const RgbaImage& preview) {
    const uint32_t w = preview.width, h = preview.height;
    if (preview.pixels.size() != uint64_t{w} * h * 4) return {};
    ClipMaps maps;
    // Rounds up, so a width of 100 gives 115 / 16 = 7 columns, the last one narrower in effect.
    maps.columns = std::max(MIN_CELLS, (w + CELL_PIXELS - 1) / CELL_PIXELS);
    maps.rows = std::max(MIN_CELLS, (h + CELL_PIXELS - 1) / CELL_PIXELS);
    const size_t cells = size_t{maps.columns} * maps.rows;
    maps.highlights.assign(cells, 0);
    maps.shadows.assign(cells, 0);
    // Leaves a grid of zeros, and keeps w − 1 and h − 1 below from wrapping around.
    if (w == 0 || h == 0) return maps;

    const uint32_t step = uint64_t{w} * h <= FULL_SAMPLING_LIMIT ? 1 : 2;
    // No neighbour is read, so the last column may be sampled: a width of 5 with a step of 2 takes
    // x = 0, 2, 4.
    const uint32_t xs = (w - 1) / step + 1;
    const uint32_t ys = (h - 1) / step + 1;
    const std::vector<analysis::CellRun> runs = analysis::cell_runs(xs, step, w, maps.columns);
    std::vector<uint64_t> samples(cells, 0), bright(cells, 0), dark(cells, 0);
    const uint8_t* px = preview.pixels.data();
    const size_t pixel_stride = size_t{4} * step;
    for (uint32_t j = 0; j < ys; ++j) {
        const uint64_t y = uint64_t{j} * step;
        const uint8_t* row = px + size_t{4} * w * y;
        const size_t row_cells = size_t{analysis::cell_of(y, h, maps.rows)} * maps.columns;
        for (const analysis::CellRun& run : runs) {
            uint32_t highs = 0, lows = 0;
            for (uint32_t i = run.first; i < run.end; ++i) {
                // Any channel above the highlight limit, or all at most the shadow limit: both
                // are questions about the largest channel.
                const uint8_t* p = row + pixel_stride * i;
                const uint32_t top = std::max(std::max(p[0], p[1]), p[2]);
                highs += top > CLIP_HIGHLIGHT_ABOVE;
                lows += top <= CLIP_SHADOW_MAX;
            }
            samples[row_cells + run.cell] += run.end - run.first;
            bright[row_cells + run.cell] += highs;
            dark[row_cells + run.cell] += lows;
        }
    }
    for (size_t c = 0; c < cells; ++c) {
        maps.highlights[c] = share_of(bright[c], samples[c]);
        maps.shadows[c] = share_of(dark[c], samples[c]);
    }
    return maps;
}

uint8_t clip_overlay_alpha(uint8_t value) {
    if (value < SHOWN_FROM) return 0;
    // A value of 51 starts at 60, so the faintest shading is still visible; from 233 upward the
    // result stays at 220.
    const float alpha = std::floor(static_cast<float>(value - SHOWN_FROM) / 204.0f * 180.0f + 60.0f);
    return static_cast<uint8_t>(std::clamp(alpha, 60.0f, 220.0f));
}

}  // namespace tessaron
