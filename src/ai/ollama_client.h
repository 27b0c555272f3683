#pragma once
// The exchanges with the Ollama server: availability probe, installed models, model pull and the
// streamed chat request, plus the helper that finds the JSON object inside a model's answer.
// Every exchange is a value: nothing here throws or waits longer than its client's time limit.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ai/http_client.h"
#include "ai/ollama_endpoint.h"
#include "common/channel.h"

namespace tessaron::ai {

enum class AiStatus : uint8_t { Checking = 0, Active = 1, Inactive = 2 };

struct ModelInfo {
    std::string name;     // as the server spells it
    float size_gib = 0;   // bytes / 2^30
    bool operator==(const ModelInfo&) const = default;
};

// Beyond this the answer is cut (on a character boundary) and the exchange fails: a model that
// never stops talking must not fill the memory nor the console.
inline constexpr size_t MAX_ANSWER_BYTES = size_t{256} << 10;
// The model list is small; a larger body is not an Ollama server's.
inline constexpr size_t MAX_TAGS_BODY_BYTES = size_t{16} << 20;

inline constexpr const char* PULL_DONE = "Terminé ✓";
inline constexpr const char* PULL_END_PREFIX = "Fin:";
inline constexpr const char* PULL_ERROR_PREFIX = "[ERREUR]";
inline constexpr const char* ANSWER_TOO_LONG = "Réponse trop longue";
inline constexpr const char* ANSWER_CUT = "Réponse interrompue";

// True when GET /api/tags answers with a status 200 to 299 (the body is not read). A client that
// cannot be built, a refused connection, a time-out or any other status: false.
bool probe_ollama(const ClientSettings& settings);

// The installed models in the server's order; empty on any failure (including a non-JSON body or
// a body without a "models" array). Entries without a string "name" are skipped.
std::vector<ModelInfo> fetch_models(const ClientSettings& settings);

// Pulls a model, sending each progress text and then one final text to `progress`:
// "Terminé ✓" when the last progress text mentioned "success", else "Fin: " + that text; or one
// text beginning "[ERREUR]" (client, connection, an "error" line of the server, an error status
// without one, or the stream cut off) after which nothing more is sent. `wake`, when given, is
// called after each send so that an idle frame loop redraws. Blocking: run it on its own thread.
void pull_model(const ClientSettings& settings, const std::string& model, const Sender<std::string>& progress,
                const std::function<void()>& wake = {});

// The progress text of one pull line: its status, then " — " and the rounded percentage when the
// total is known. Exposed for the tests of the field rules.
std::string pull_progress_text(const nlohmann::json& line);

// The chat request body: one user message with the prompt and the Base64 JPEG images, streamed,
// with the temperature and, when `json_format`, "format": "json".
nlohmann::json chat_body(const std::string& model, const std::string& prompt, const std::vector<std::string>& images,
                         double temperature, bool json_format);

struct ChatOutcome {
    std::string answer;                // what the model said; on an error, what arrived before it
    std::optional<std::string> error;  // set when the exchange failed
    bool ok() const { return !error; }
};

// POSTs a chat body to /api/chat and reads the answer as it streams. `on_piece` gets the whole
// answer so far after each appended piece. Reading stops at the line whose "done" is true. Errors
// (with the partial answer kept): no reply (the client's error text), an error status (the
// server's "error" text, else "HTTP " + status), an "error" line, an answer over
// MAX_ANSWER_BYTES ("Réponse trop longue"), a read failure or time-out (the client's error text),
// a stream that ends without "done" ("Réponse interrompue").
ChatOutcome chat_stream(HttpClient& client, const nlohmann::json& body,
                        const std::function<void(const std::string& answer)>& on_piece);

// The text from the first "{" through the last "}" of a model answer, when both exist in that
// order; none otherwise.
std::optional<std::string_view> extract_json_object(std::string_view text);

}  // namespace tessaron::ai
