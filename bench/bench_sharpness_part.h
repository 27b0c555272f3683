#pragma once
// The sharpness score's cost per loupe preview, for the subcommands that report it (zoom,
// develop): the score runs on one pool thread per preview, so it is timed on this one thread.
#include <filesystem>
#include <string>
#include <vector>

#include "common/image.h"

namespace bench {

struct SharpnessTiming {
    double sharpness_ms = 0;      // median wall time of one score
    double sharpness_cpu_ms = 0;  // median CPU time of this thread for one score
    std::vector<double> raw_ms;   // every round, in order
    uint32_t width = 0, height = 0;
    std::string error;  // why nothing was measured; empty on success
};

// Scores `preview` `rounds` times (after one untimed round).
SharpnessTiming measure_sharpness(const tessaron::RgbaImage& preview, int rounds = 10);
// The same on the loupe preview of a photo file (decoded once, untimed).
SharpnessTiming measure_sharpness(const std::filesystem::path& photo, int rounds = 10);
// One line: the median, the CPU median and the raw times.
void print_sharpness(const SharpnessTiming& t);

}  // namespace bench
