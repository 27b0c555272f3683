#pragma once
// The "Console IA" log: one entry per AI job, in arrival order, and the rules that turn the
// worker's messages into entries. GUI-free; LocalAi holds the log, windows/ai_console.cpp draws it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_types.h"

namespace tessaron {

// Where an entry's wrapped texts break into lines, kept from frame to frame: a full console then
// costs only its visible part and the growth of its streaming answer to draw.
struct ConsoleEntryLayout {
    struct Line {
        size_t start = 0, stop = 0;  // the bytes drawn on this line
        bool after_wrap = false;     // it starts after a wrap (the spaces there are skipped)
    };
    struct Wrapped {
        size_t bytes = 0;  // how much of the text the lines cover
        std::vector<Line> lines;
        float widest = 0;  // of the first lines, for the text's recorded size
    };
    float width = -1;  // the wrap width the lines were made for; none yet
    Wrapped prompt, response;
};

// One line of the "Console IA" window: a job's first message opens it, its streamed messages grow
// its response, its final message closes it.
struct ConsoleEntry {
    std::optional<uint64_t> duration_ms;
    std::string time;
    std::string file;
    std::string prompt;
    std::string response;
    bool is_error = false;
    bool pending = false;
    // Ended after its folder was left: its result was dropped, and the entry says so instead of
    // showing a success.
    bool folder_left = false;
    // The drawing's own cache, which changes nothing the entry says: the console window fills it
    // while it draws a log it may only read, hence mutable. console_receive resets it when the
    // response is not an extension.
    mutable ConsoleEntryLayout layout{};
};

// The console keeps at most this many entries; the oldest go first.
inline constexpr size_t CONSOLE_MAX = 300;

// Adds one worker message to the log: it updates the newest pending entry of its file, else
// starts a new one. `folder_left`: the message's photo is not in the open folder, so a final
// message that is not an error ends its entry as "dossier fermé".
void console_receive(std::vector<ConsoleEntry>& log, const ai::ConsoleMessage& message, bool folder_left = false);
// A result arrived: the newest pending entry of `file` stops pending (as "dossier fermé" when
// `folder_left` and the result is not an error).
void console_close_pending(std::vector<ConsoleEntry>& log, std::string_view file, bool is_error,
                           bool folder_left = false);

}  // namespace tessaron
