/*
 * Runs one photo analysis against the model and reports it to the console as it goes. run_analysis
 * picks the prompt for the kind, sends an opening console message, streams the chat, then turns
 * the full answer into a payload. Each console entry must be closed once: chat_with_console does
 * it when the request fails, and its caller does it otherwise, after reading the answer.
 */
#include "ai/analysis.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "ai/answer_reading.h"
#include "ai/ollama_client.h"
#include "ai/prompts.h"
#include "catalog/photo_list.h"
#include "common/utf8.h"

namespace tessaron::ai {

AnalysisRequest analysis_request(AnalysisKind kind) {
    switch (kind) {
        case AnalysisKind::Describe:
            return {PROMPT_DESCRIBE, 0.2, false};
        case AnalysisKind::Rate:
            return {PROMPT_RATE, 0.1, true};
        case AnalysisKind::Corrections:
            return {PROMPT_CORRECTIONS, 0.1, true};
        // All leaves the switch for the return below, which also gives the function a value on
        // every path.
        case AnalysisKind::All:
            break;
    }
    return {PROMPT_ALL, 0.1, true};
}

std::string utc_time_of_day() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string console_file_name(const std::string& path) {
    const std::string_view name = file_name_of(path);
    return is_valid_utf8(name) ? std::string(name) : std::string();
}

ChatOutcome chat_with_console(HttpClient& client, const nlohmann::json& body, const ConsoleEntryInfo& entry,
                              const ConsoleOut& console) {
    using Clock = std::chrono::steady_clock;
    // A zero time point lies far enough before now that the first chunk normally goes out at once.
    // After that, chunks at 10 and 20 ms are skipped and one at 30 ms is sent. Skipped updates
    // lose no text, because each message carries the answer so far and the closing message carries
    // all of it.
    Clock::time_point last_update{};
    ChatOutcome outcome = chat_stream(client, body, [&](const std::string& answer) {
        const auto now = Clock::now();
        if (now - last_update < CONSOLE_UPDATE_INTERVAL) return;
        last_update = now;
        console.send({entry.time, entry.file, entry.prompt, answer, std::nullopt, false, true});
    });
    if (outcome.error) {
        // What the model said before the failure stays readable above the error.
        close_console_entry(entry, console,
                            outcome.answer.empty() ? *outcome.error : outcome.answer + "\n" + *outcome.error, true);
    }
    return outcome;
}

// A set duration together with pending false is what marks the entry as finished. The path is left
// out of the message here because ConsoleOut::send fills it in.
void close_console_entry(const ConsoleEntryInfo& entry, const ConsoleOut& console, std::string response,
                         bool is_error) {
    // Measured on the steady clock, so a change of the system time during a long request cannot
    // distort the duration.
    const auto duration = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - entry.start).count());
    console.send({entry.time, entry.file, entry.prompt, std::move(response), duration, is_error, false});
}

AiResult run_analysis(HttpClient& client, const AnalyzeJob& job, const ConsoleOut& console) {
    const AnalysisRequest request = analysis_request(job.kind);
    const ConsoleEntryInfo entry{utc_time_of_day(), console_file_name(job.path), request.prompt,
                                 std::chrono::steady_clock::now()};
    console.send({entry.time, entry.file, entry.prompt, "", std::nullopt, false, true});
    const nlohmann::json body =
        chat_body(job.model, request.prompt, {job.image_b64}, request.temperature, request.json_format);
    ChatOutcome outcome = chat_with_console(client, body, entry, console);
    // The entry was already closed inside chat_with_console; closing it here too would send a
    // second final message.
    if (outcome.error) return {job.path, request.prompt, "", payload::Error{*outcome.error}};
    AiPayload result = read_analysis_answer(job.kind, outcome.answer);
    // An answer that cannot be used ends its console entry in red with the reason, like a failed
    // request.
    if (const auto* error = std::get_if<payload::Error>(&result))
        close_console_entry(entry, console, error->text, true);
    else
        close_console_entry(entry, console, outcome.answer, false);
    // The answer may be moved only here, after the payload has been read from it and the console
    // has received its copy.
    return {job.path, request.prompt, std::move(outcome.answer), std::move(result)};
}

}  // namespace tessaron::ai
