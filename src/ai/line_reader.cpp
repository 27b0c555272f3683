#include "ai/line_reader.h"

#include <utility>

namespace tessaron::ai {

LineReader::LineReader(LineHandler on_line, size_t max_line) : on_line_(std::move(on_line)), max_line_(max_line) {}

bool LineReader::emit(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > max_line_) {
        ++skipped_;
        return true;
    }
    if (!on_line_(line)) stopped_ = true;
    return !stopped_;
}

bool LineReader::feed(std::string_view bytes) {
    while (!stopped_ && !bytes.empty()) {
        const size_t lf = bytes.find('\n');
        const std::string_view part = bytes.substr(0, lf);
        if (overlong_) {
            // Still inside a skipped line: nothing of it is kept.
        } else if (pending_.size() + part.size() > max_line_ + 1) {
            // One extra byte is allowed for the carriage return of a line of exactly the limit.
            overlong_ = true;
            ++skipped_;
            pending_.clear();
            pending_.shrink_to_fit();
        } else if (lf != std::string_view::npos && pending_.empty()) {
            if (!emit(part)) return false;  // the whole line is in this piece: no copy
        } else {
            pending_.append(part);
            if (lf != std::string_view::npos) {
                std::string line = std::move(pending_);
                pending_.clear();
                if (!emit(line)) return false;
            }
        }
        if (lf == std::string_view::npos) break;
        overlong_ = false;
        bytes.remove_prefix(lf + 1);
    }
    return !stopped_;
}

bool LineReader::finish() {
    if (stopped_) return false;
    if (!overlong_ && !pending_.empty()) {
        std::string line = std::move(pending_);
        pending_.clear();
        return emit(line);
    }
    return true;
}

}  // namespace tessaron::ai
