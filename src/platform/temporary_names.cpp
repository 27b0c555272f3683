// The names of the temporary files this program leaves while it writes: the same on every system.
#include <charconv>

#include "platform/atomic_file.h"

namespace tessaron {

namespace {

// "<pid>-<n>" at the end of a name: the pid.
std::optional<uint64_t> pid_dash_counter(std::string_view tail) {
    const size_t dash = tail.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == tail.size()) return std::nullopt;
    for (size_t i = 0; i < tail.size(); ++i)
        if (i != dash && (tail[i] < '0' || tail[i] > '9')) return std::nullopt;
    long long pid = 0;
    const auto r = std::from_chars(tail.data(), tail.data() + dash, pid);
    if (r.ec != std::errc() || pid <= 0 || pid > 0x7fffffff) return std::nullopt;
    return static_cast<uint64_t>(pid);
}

}  // namespace

std::optional<uint64_t> temporary_file_owner(std::string_view name) {
    if (name.starts_with(TEMPORARY_FILE_PREFIX)) return pid_dash_counter(name.substr(TEMPORARY_FILE_PREFIX.size()));
    // Earlier versions appended ".tmp-<pid>-<n>" to the target's own name.
    const size_t at = name.rfind(".tmp-");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view target = name.substr(0, at);
    const bool ours = target == ".tessaron.json" ||
                      (target.size() > 4 && (target.ends_with(".xmp") || target.ends_with(".XMP")));
    if (!ours) return std::nullopt;
    return pid_dash_counter(name.substr(at + 5));
}

}  // namespace tessaron
