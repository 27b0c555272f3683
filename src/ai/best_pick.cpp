/*
 * Asks the model to choose the best photo of a burst. run_best_pick loads and encodes up to
 * BEST_PICK_MAX photos, skips those that fail, sends the rest in one request and maps the number
 * in the answer back to a path. Progress goes to the console under the burst label, and every way
 * out of the job closes its entry. The choice is only returned here; rejecting the other photos is
 * left to apply_ai_result.
 */
#include "ai/best_pick.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ai/answer_reading.h"
#include "ai/encode_for_ai.h"
#include "ai/prompts.h"
#include "decoder/decoder.h"

namespace tessaron::ai {

Result<RgbaImage> load_for_best_pick(const std::string& path) {
    auto preview = decoder::load_preview(path);
    if (preview) return preview;
    // When both loads fail, the caller receives the thumbnail's error.
    return decoder::load_thumbnail(path);
}

std::string burst_label(size_t count) { return "Rafale (" + std::to_string(count) + " photos)"; }

AiResult run_best_pick(HttpClient& client, const BestPickJob& job, const ConsoleOut& console,
                       const PhotoLoader& loader) {
    // For a burst of 14, n is 10 and the last four photos appear neither in the request nor in the
    // payload, so they keep their state.
    const size_t n = std::min(job.paths.size(), BEST_PICK_MAX);
    const std::vector<std::string> considered(job.paths.begin(), job.paths.begin() + static_cast<ptrdiff_t>(n));
    // Failed jobs are reported under the burst's first photo, as no photo has been chosen. An
    // empty job gives an empty path and ends in the m == 0 branch.
    const std::string first = considered.empty() ? std::string() : considered.front();
    const ConsoleEntryInfo encoding{utc_time_of_day(), burst_label(n),
                                    "Encodage des " + std::to_string(n) + " photos…", std::chrono::steady_clock::now()};
    console.send({encoding.time, encoding.file, encoding.prompt, "", std::nullopt, false, true});

    std::vector<std::string> images;
    std::vector<size_t> sent;  // position in `considered` of each image sent
    for (size_t i = 0; i < n; ++i) {
        auto image = loader(considered[i]);
        // One unreadable photo does not end the job. Because it is skipped, positions in images
        // and considered can differ, which is why sent records the original index.
        if (!image) continue;
        std::string b64 = encode_for_ai(*image, job.max_side);
        if (b64.empty()) continue;
        images.push_back(std::move(b64));
        sent.push_back(i);
    }
    const size_t m = images.size();
    if (m == 0) {
        // The entry is closed in red: nothing else would ever end it.
        close_console_entry(encoding, console, NOTHING_ENCODED, true);
        return {first, "", "", payload::Error{NOTHING_ENCODED}};
    }
    if (m != n) {
        // The request goes under another label ("Rafale (m photos)"): end the encoding entry here.
        close_console_entry(encoding, console,
                            std::to_string(m) + " photos encodées sur " + std::to_string(n), false);
    }

    const std::string prompt = best_pick_prompt(static_cast<uint32_t>(m));
    // Keeps the time and start of the encoding entry, so the reported duration covers the decoding
    // and encoding as well as the chat.
    const ConsoleEntryInfo entry{encoding.time, burst_label(m), prompt, encoding.start};
    console.send({entry.time, entry.file, entry.prompt, "", std::nullopt, false, true});
    const nlohmann::json body = chat_body(job.model, prompt, images, 0.1, true);
    ChatOutcome outcome = chat_with_console(client, body, entry, console);
    // chat_with_console has already closed the entry with the error.
    if (outcome.error) return {first, prompt, "", payload::Error{*outcome.error}};

    const std::string& answer = outcome.answer;
    const nlohmann::json j = parse_answer_json(answer);
    if (j.is_discarded()) {
        close_console_entry(entry, console, PARSE_FAILED + answer, true);
        return {first, prompt, answer, payload::Error{PARSE_FAILED + answer}};
    }
    // The number must name one of the photos sent: a missing, zero or out-of-range number would
    // otherwise reject every photo but one chosen by default.
    const auto choice = j.is_object() ? j.find("meilleure") : j.end();
    // The order of the tests matters: the iterator is dereferenced only once the key is known to
    // exist, and the number is read only once its type is known. With m at 3, the answers 0, 4,
    // 2.0 and "2" are all refused.
    if (!j.is_object() || choice == j.end() || !choice->is_number_unsigned() || choice->get<uint64_t>() < 1 ||
        choice->get<uint64_t>() > m) {
        close_console_entry(entry, console, INVALID_ANSWER + answer, true);
        return {first, prompt, answer, payload::Error{INVALID_ANSWER + answer}};
    }
    // The model counts from 1 over the images sent. If the second of four photos was skipped, sent
    // is {0, 2, 3}, so the answer 2 gives sent[1], which is 2, the third photo of the burst.
    const std::string& best = considered[sent[choice->get<uint64_t>() - 1]];
    // A missing or non-integer "note" does not fail the job; it reads as 0 and shows as ★0.
    const std::string message =
        read_text(j, "raison") + " (★" + std::to_string(read_rating(j, "note")) + ")";
    close_console_entry(entry, console, answer, false);
    return {best, prompt, answer, payload::BestPick{best, considered, message}};
}

}  // namespace tessaron::ai
