#pragma once
// Splits a streamed reply body into lines as its bytes arrive (NDJSON: one JSON value a line).
// A line feed ends a line and a carriage return just before it is dropped. A line longer than
// MAX_LINE_BYTES is skipped whole without being held: a misbehaving server cannot make the
// reader keep more than that much of one line in memory.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tessaron::ai {

inline constexpr size_t MAX_LINE_BYTES = size_t{1} << 20;

class LineReader {
public:
    // Called with each complete line (without its line end); returns false to stop reading.
    using LineHandler = std::function<bool(std::string_view line)>;

    explicit LineReader(LineHandler on_line, size_t max_line = MAX_LINE_BYTES);

    // Feeds the next bytes of the body; false once the handler asked to stop.
    bool feed(std::string_view bytes);
    // The body ended: hands over a last line that had no line feed. False when stopped.
    bool finish();

    size_t skipped_lines() const { return skipped_; }

private:
    bool emit(std::string_view line);

    LineHandler on_line_;
    size_t max_line_;
    std::string pending_;
    bool overlong_ = false;  // inside a line already known to be too long: drop until its end
    bool stopped_ = false;
    size_t skipped_ = 0;
};

}  // namespace tessaron::ai
