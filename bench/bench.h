#pragma once
// Benchmark subcommands register themselves here; main.cpp dispatches on the first argument.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Command = std::function<int(const std::vector<std::string>& args)>;

struct Registrar {
    Registrar(std::string name, std::string usage, Command run);
};

// Peak resident set size of this process so far, in MiB (VmHWM).
double peak_rss_mb();

// Median and 95th percentile of a sample (milliseconds or anything else); 0 for an empty one.
double median(std::vector<double> v);
double percentile(std::vector<double> v, double p);

// A big folder made of a few photos: a fresh temporary folder (`prefix` names it) holding
// `folder/` with `entries` links IMG_00001.ext... that cycle through `sources` in path order, and
// `cache/`, which becomes the thumbnail cache (XDG_CACHE_HOME). Returns the temporary folder,
// empty when it could not be made; the caller removes it.
std::filesystem::path make_linked_folder(const char* prefix, const std::vector<std::string>& sources, size_t entries);

}  // namespace bench
