#pragma once
// One analysis on the AI worker: the request for the job's kind, the answer streamed into the
// console, and the result read from the answer.
#include <chrono>
#include <functional>
#include <string>

#include "ai/ai_types.h"
#include "ai/http_client.h"
#include "ai/ollama_client.h"
#include "common/channel.h"

namespace tessaron::ai {

// Streamed console updates are sent at most this often (plus the final one): a fast model must not
// copy its growing answer into a message for every token.
inline constexpr std::chrono::milliseconds CONSOLE_UPDATE_INTERVAL{30};

struct AnalysisRequest {
    const char* prompt;
    double temperature;
    bool json_format;
};
AnalysisRequest analysis_request(AnalysisKind kind);

// Where the worker's console messages go: the channel, then a wake-up of the frame loop.
struct ConsoleOut {
    Sender<ConsoleMessage> channel;
    std::function<void()> wake;
    std::string path{};  // the current job's photo, given to every message
    void send(ConsoleMessage m) const {
        if (m.path.empty()) m.path = path;
        channel.send(std::move(m));
        if (wake) wake();
    }
};

// "HH:MM:SS", the current UTC time of day.
std::string utc_time_of_day();
// The file name of a path as text; empty when it is not valid UTF-8.
std::string console_file_name(const std::string& path);

// One console entry of a job.
struct ConsoleEntryInfo {
    std::string time;
    std::string file;
    std::string prompt;
    std::chrono::steady_clock::time_point start;
};
// Runs the chat for a console entry already opened: throttled updates as the answer grows, and on
// failure the closing message (the partial answer, if any, then the error text, with the
// duration). On success the caller closes the entry once it has read the answer.
ChatOutcome chat_with_console(HttpClient& client, const nlohmann::json& body, const ConsoleEntryInfo& entry,
                              const ConsoleOut& console);
// The closing message of an entry: the response, the duration since its start, whether it failed.
void close_console_entry(const ConsoleEntryInfo& entry, const ConsoleOut& console, std::string response,
                         bool is_error);

// The whole of one Analyze job.
AiResult run_analysis(HttpClient& client, const AnalyzeJob& job, const ConsoleOut& console);

}  // namespace tessaron::ai
