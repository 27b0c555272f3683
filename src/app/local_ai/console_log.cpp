/*
 * Folds worker messages into the log, matching them to entries by file. A message updates the
 * newest entry still pending for its file, or adds one if there is none. Once an entry stops
 * pending, later messages and results no longer reach it.
 */
#include "app/local_ai/console_log.h"

namespace tessaron {

namespace {

// The pointer goes into the vector, so it must not be used after an insertion or erasure.
ConsoleEntry* newest_pending(std::vector<ConsoleEntry>& log, std::string_view file) {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->pending && it->file == file) return &*it;
    return nullptr;
}

}  // namespace

void console_receive(std::vector<ConsoleEntry>& log, const ai::ConsoleMessage& m, bool folder_left) {
    if (ConsoleEntry* e = newest_pending(log, m.file)) {
        // A streamed answer only grows: its lines so far stay where they broke.
        const bool extends = m.response.size() >= e->response.size() &&
                             m.response.compare(0, e->response.size(), e->response) == 0;
        if (!extends) e->layout.response = {};
        e->response = m.response;
        if (!m.pending) {
            e->pending = false;
            e->duration_ms = m.duration_ms;
            e->is_error = m.is_error;
            e->folder_left = folder_left && !m.is_error;
        }
    } else {
        log.push_back({m.duration_ms, m.time, m.file, m.prompt, m.response, m.is_error, m.pending,
                       folder_left && !m.pending && !m.is_error});
    }
    if (log.size() > CONSOLE_MAX) log.erase(log.begin(), log.begin() + static_cast<long>(log.size() - CONSOLE_MAX));
}

void console_close_pending(std::vector<ConsoleEntry>& log, std::string_view file, bool is_error, bool folder_left) {
    if (ConsoleEntry* e = newest_pending(log, file)) {
        e->pending = false;
        // An error already recorded survives a later success, and it also keeps folder_left false.
        e->is_error = e->is_error || is_error;
        e->folder_left = folder_left && !e->is_error;
    }
}

}  // namespace tessaron
