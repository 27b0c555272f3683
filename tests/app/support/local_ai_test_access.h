#pragma once
// What the local-AI tests and the benchmark reach inside LocalAi: the "Console IA" log, filled
// directly so that a full or streaming log can be drawn without a server.
#include <vector>

#include "app/local_ai/local_ai.h"

namespace tessaron {

struct LocalAiTestAccess {
    static std::vector<ConsoleEntry>& console_log(LocalAi& ai) { return ai.console_log_; }
};

}  // namespace tessaron
