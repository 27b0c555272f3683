/*
 * Walks a preview's interior pixels row by row, holding three rows of integer luma at a time, and
 * adds each sample's Laplacian to the running sums of its tile. The sums then become one variance
 * per tile, and the highest of these are averaged into the score. The two functions at the end
 * work on finished scores alone and treat a missing one differently: the first gives no answer,
 * the second puts that frame last.
 */
#include "develop/sharpness.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "develop/analysis_grid.h"

namespace tessaron {

namespace {

constexpr uint32_t TILE_PIXELS = 64;
constexpr uint32_t MIN_TILES = 4;
constexpr uint32_t MAX_TILES = 48;
constexpr uint64_t FULL_SAMPLING_LIMIT = 2'000'000;
// The score is the mean of this share of the tiles, the sharpest ones (at least one tile): about
// the area a subject in focus takes in a portrait with a blurred background.
constexpr size_t SHARPEST_TILES_DIVISOR = 16;

void luma_row(const uint8_t* row, uint32_t width, int32_t* out) {
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + size_t{4} * x;
        // The weights add up to 100, so the result stays within 0 to 255; the fourth byte is not
        // used.
        out[x] = static_cast<int32_t>((30u * p[0] + 59u * p[1] + 11u * p[2]) / 100u);
    }
}

struct TileSums {
    int64_t sum = 0;
    uint64_t squares = 0;
    uint64_t count = 0;
};

}  // namespace

float sharpness_score(const RgbaImage& preview) {
    const uint32_t w = preview.width, h = preview.height;
    // The minimum of 3 also keeps the unsigned w - 3 below from wrapping round.
    if (preview.pixels.size() != uint64_t{w} * h * 4 || w < 3 || h < 3) return 0.0f;
    const uint32_t step = uint64_t{w} * h <= FULL_SAMPLING_LIMIT ? 1 : 2;
    const uint32_t columns = std::clamp(w / TILE_PIXELS, MIN_TILES, MAX_TILES);
    const uint32_t rows = std::clamp(h / TILE_PIXELS, MIN_TILES, MAX_TILES);
    // Samples at x = 1, 1 + s, … with x + 1 < W; the runs are over the sample's distance from 1.
    const uint32_t xs = (w - 3) / step + 1;
    // For w = 2000 and a step of 2, xs is 999 and the last sample sits at x = 1997, so its right
    // neighbour is still inside the row.
    const std::vector<analysis::CellRun> runs = analysis::cell_runs(xs, step, w, columns);

    std::vector<TileSums> tiles(size_t{rows} * columns);
    std::vector<int32_t> up(w), mid(w), down(w), lap(xs);
    const uint8_t* px = preview.pixels.data();
    const size_t row_bytes = size_t{4} * w;
    for (uint32_t y = 1; y + 1 < h; y += step) {
        // Rows y − 1, y and y + 1; with a step of 2 the row below becomes the next row above.
        if (y == 1 || step == 1) {
            if (y == 1) {
                luma_row(px, w, up.data());
                luma_row(px + row_bytes, w, mid.data());
            } else {
                // After both swaps the old top row's buffer sits in down, free to be overwritten,
                // so only one new row is converted.
                std::swap(up, mid);
                std::swap(mid, down);
            }
        } else {
            std::swap(up, down);
            luma_row(px + row_bytes * y, w, mid.data());
        }
        luma_row(px + row_bytes * (y + 1), w, down.data());
        const int32_t* u = up.data();
        const int32_t* m = mid.data();
        const int32_t* d = down.data();
        for (uint32_t j = 0; j < xs; ++j) {
            const uint32_t x = 1 + j * step;
            // Luma of 0 to 255 keeps this within -1020 to 1020; a uniform area gives 0.
            lap[j] = 4 * m[x] - m[x - 1] - m[x + 1] - u[x] - d[x];
        }
        TileSums* row_tiles = &tiles[size_t{analysis::cell_of(y - 1, h, rows)} * columns];
        for (const analysis::CellRun& run : runs) {
            int64_t sum = 0;
            uint64_t squares = 0;
            for (uint32_t j = run.first; j < run.end; ++j) {
                sum += lap[j];
                squares += static_cast<uint64_t>(int64_t{lap[j]} * lap[j]);
            }
            TileSums& t = row_tiles[run.cell];
            t.sum += sum;
            t.squares += squares;
            t.count += run.end - run.first;
        }
    }

    std::vector<double> variances;
    variances.reserve(tiles.size());
    for (const TileSums& t : tiles) {
        // A picture 3 pixels wide has one sample per row but four columns, so tiles without
        // samples must be left out before the division.
        if (t.count == 0) continue;
        const double n = static_cast<double>(t.count);
        const double mean = static_cast<double>(t.sum) / n;
        variances.push_back(std::max(0.0, static_cast<double>(t.squares) / n - mean * mean));
    }
    if (variances.empty()) return 0.0f;
    // Of 600 variances the 37 highest count; below 32 only the single highest does.
    const size_t kept = std::max<size_t>(1, variances.size() / SHARPEST_TILES_DIVISOR);
    std::partial_sort(variances.begin(), variances.begin() + static_cast<long>(kept), variances.end(),
                      std::greater<>());
    const double total = std::accumulate(variances.begin(), variances.begin() + static_cast<long>(kept), 0.0);
    return static_cast<float>(total / static_cast<double>(kept));
}

std::optional<size_t> sharpest_frame(std::span<const std::optional<float>> scores) {
    if (scores.size() < 2) return std::nullopt;
    size_t best = 0;
    for (size_t i = 0; i < scores.size(); ++i) {
        if (!scores[i]) return std::nullopt;
        // Index 0 has passed the check above before scores[best] is first read.
        if (*scores[i] > *scores[best]) best = i;
    }
    return best;
}

std::vector<size_t> order_by_sharpness(std::span<const std::optional<float>> scores) {
    std::vector<size_t> order(scores.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (scores[a].has_value() != scores[b].has_value()) return scores[a].has_value();
        // Reached when both scores are set or both are missing; two missing ones compare as equal,
        // so the stable sort keeps their order.
        return scores[a] && *scores[a] > *scores[b];
    });
    return order;
}

}  // namespace tessaron
