/*
 * Measures sharpness cell by cell by comparing the luma of neighbouring samples. The pass walks
 * down the picture holding two rows of luma at a time and adds each sample's differences to the
 * integer sum of its cell. The sums then become means, which are scaled against the largest, so a
 * value ranks a cell within its own picture and does not compare between pictures. Turning a value
 * into shading is a separate step that needs no map.
 */
#include "develop/blur_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "develop/analysis_grid.h"

namespace tessaron {

namespace {

constexpr uint32_t CELL_PIXELS = 48;
constexpr uint32_t MIN_CELLS = 8;
constexpr uint32_t MAX_ROWS = 48;
constexpr uint32_t MAX_COLUMNS = 64;
constexpr uint64_t FULL_SAMPLING_LIMIT = 2'000'000;
constexpr float SOFT_BELOW = 0.28f;
constexpr float SOFT_ALPHA = 180.0f;

// Luma (30 R + 59 G + 11 B) / 100 of the samples 0 .. count − 1 of one row, sample j at x = j × step.
void luma_row(const uint8_t* row, uint32_t count, uint32_t step, int32_t* out) {
    const size_t stride = size_t{4} * step;
    for (uint32_t j = 0; j < count; ++j) {
        const uint8_t* p = row + stride * j;
        out[j] = static_cast<int32_t>((30u * p[0] + 59u * p[1] + 11u * p[2]) / 100u);
    }
}

}  // namespace

BlurMap compute_blur_map(const RgbaImage& preview) {
    const uint32_t w = preview.width, h = preview.height;
    if (preview.pixels.size() != uint64_t{w} * h * 4) return {};
    // Also keeps w − step − 1 and h − step − 1 below from wrapping around.
    if (w < 4 || h < 4) return {1, 1, {1.0f}};

    BlurMap map;
    // A 1920 × 1080 preview gives 22 rows and 40 columns.
    map.rows = std::clamp(h / CELL_PIXELS, MIN_CELLS, MAX_ROWS);
    map.columns = std::clamp(w / CELL_PIXELS, MIN_CELLS, MAX_COLUMNS);
    const uint32_t step = uint64_t{w} * h <= FULL_SAMPLING_LIMIT ? 1 : 2;
    // Samples at x = 0, s, 2s, … with x + s < W (likewise y); the neighbour one step further
    // always exists, so each row of samples needs one more luma value on the right.
    const uint32_t xs = (w - step - 1) / step + 1;
    // With a height of 10 and a step of 2 this is 7 / 2 + 1 = 4 rows of samples, y = 0, 2, 4, 6,
    // the last one compared with row 8.
    const uint32_t ys = (h - step - 1) / step + 1;
    const std::vector<analysis::CellRun> runs = analysis::cell_runs(xs, step, w, map.columns);

    const size_t cells = size_t{map.rows} * map.columns;
    std::vector<uint64_t> sums(cells, 0), counts(cells, 0);
    std::vector<int32_t> above(xs + 1), below(xs + 1);
    std::vector<uint32_t> gradient(xs);
    const uint8_t* px = preview.pixels.data();
    const size_t row_bytes = size_t{4} * w;
    luma_row(px, xs + 1, step, above.data());
    for (uint32_t j = 0; j < ys; ++j) {
        const uint64_t y = uint64_t{j} * step;
        luma_row(px + row_bytes * (y + step), xs + 1, step, below.data());
        const int32_t* a = above.data();
        const int32_t* b = below.data();
        for (uint32_t i = 0; i < xs; ++i)
            gradient[i] = static_cast<uint32_t>(std::abs(a[i] - b[i]) + std::abs(a[i] - a[i + 1]));
        const size_t row_cells = size_t{analysis::cell_of(y, h, map.rows)} * map.columns;
        for (const analysis::CellRun& run : runs) {
            uint64_t sum = 0;
            for (uint32_t i = run.first; i < run.end; ++i) sum += gradient[i];
            sums[row_cells + run.cell] += sum;
            counts[row_cells + run.cell] += run.end - run.first;
        }
        // The lower row is the next pass's upper row, so each sampled row is converted to luma
        // once.
        std::swap(above, below);
    }

    std::vector<float> means(cells, 0.0f);
    // Starting at 1 avoids dividing by zero on a flat picture and keeps faint noise from counting
    // as full sharpness.
    float largest = 1.0f;
    for (size_t c = 0; c < cells; ++c) {
        if (counts[c] == 0) continue;
        means[c] = static_cast<float>(static_cast<double>(sums[c]) / static_cast<double>(counts[c]));
        largest = std::max(largest, means[c]);
    }
    map.values.resize(cells);
    // The power lifts low ratios: 0.1 becomes about 0.25. The 0.28 shading limit thus lies near 12
    // % of the sharpest cell's mean.
    for (size_t c = 0; c < cells; ++c)
        map.values[c] = std::pow(std::clamp(means[c] / largest, 0.0f, 1.0f), 0.6f);
    return map;
}

uint8_t blur_overlay_alpha(float value) {
    // Written as a negation so that NaN gives no shading either. A value of 0.14 gives alpha 90.
    if (!(value < SOFT_BELOW)) return 0;
    const float alpha = std::floor((SOFT_BELOW - value) / SOFT_BELOW * SOFT_ALPHA);
    return static_cast<uint8_t>(std::clamp(alpha, 0.0f, SOFT_ALPHA));
}

}  // namespace tessaron
