#include "main/crash_report.h"

namespace tessaron {

void internal_failure(std::string_view message, std::source_location where) {
    std::string text = std::string("internal failure at ") + where.file_name() + ":" +
                       std::to_string(where.line()) + ":" + std::to_string(where.column());
    if (!message.empty()) text += ":\n" + std::string(message);
    throw InternalError(text);
}

void install_crash_reporter(const std::filesystem::path&) {}

}  // namespace tessaron
