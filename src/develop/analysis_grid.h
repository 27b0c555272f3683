#pragma once
// Shared by the blur and clipping maps: which cell a sampled coordinate falls in, worked out once
// per column of cells rather than once per sample.
#include <cstdint>
#include <vector>

namespace tessaron::analysis {

// The cell of coordinate `at` along an extent divided evenly into `cells`:
// min(⌊cells × at / extent⌋, cells − 1).
inline uint32_t cell_of(uint64_t at, uint64_t extent, uint32_t cells) {
    const uint64_t c = uint64_t{cells} * at / extent;
    return c < cells ? static_cast<uint32_t>(c) : cells - 1;
}

// A run of consecutive samples (sample j sits at coordinate j × step) that share one cell.
struct CellRun {
    uint32_t cell = 0;
    uint32_t first = 0;  // sample index
    uint32_t end = 0;    // one past the last sample index
};

// The runs covering samples 0 .. samples − 1, in order.
inline std::vector<CellRun> cell_runs(uint32_t samples, uint32_t step, uint64_t extent, uint32_t cells) {
    std::vector<CellRun> runs;
    for (uint32_t j = 0; j < samples; ++j) {
        const uint32_t cell = cell_of(uint64_t{j} * step, extent, cells);
        if (runs.empty() || runs.back().cell != cell) runs.push_back({cell, j, j});
        runs.back().end = j + 1;
    }
    return runs;
}

}  // namespace tessaron::analysis
