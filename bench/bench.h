#pragma once
// Benchmark subcommands register themselves here; main.cpp dispatches on the first argument.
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

}  // namespace bench
