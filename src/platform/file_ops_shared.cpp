// The parts of the file operations that the standard library already does the same way on every
// system; each system's own file (linux/, windows/) has the rest.
#include <system_error>

#include "platform/platform.h"

namespace tessaron::platform {

const FileOps& system_file_ops() {
    static const FileOps ops;
    return ops;
}

std::optional<fs::file_time_type> last_write_time(const fs::path& p) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return t;
}

}  // namespace tessaron::platform
