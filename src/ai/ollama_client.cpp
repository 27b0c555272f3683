/*
 * Talks to the Ollama server through HttpClient and turns its JSON replies into plain values.
 * Probe, model list and pull each build a client of their own, while chat_stream borrows the
 * caller's. The two streamed exchanges, pull_model and chat_stream, share a pattern: a line
 * callback parses each line, records in local variables why it stopped, and returns false to end
 * the transfer. Once post_lines returns, those variables are weighed against the TransferEnd to
 * choose a single outcome.
 */
#include "ai/ollama_client.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "common/utf8.h"

namespace tessaron::ai {

using nlohmann::json;

namespace {

bool is_success(long status) { return status >= 200 && status <= 299; }

// Only a non-negative integer counts; anything else (a float, a negative number, a text) is 0.
uint64_t non_negative_integer(const json& object, const char* key) {
    // The parser stores integers without a minus sign as unsigned, so this one test rejects
    // floats, negatives and texts. A missing key also gives 0, which callers read as unknown.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned()) return 0;
    return it->get<uint64_t>();
}

// A JSON object read from one stream line; none for a line that is not UTF-8, not JSON or not an
// object. The parser itself refuses invalid UTF-8 (inside strings as a string error, elsewhere as
// a syntax error), so the line is read once.
std::optional<json> object_line(std::string_view line) {
    if (line.empty()) return std::nullopt;
    // The false turns exceptions off: a bad line comes back as a discarded value, tested next.
    json value = json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// The server's error text of an object line, when it has one.
std::optional<std::string> error_text(const json& object) {
    const auto it = object.find("error");
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // An error that is not a string, such as an object, is reported as its JSON text.
    return it->dump();
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
void cut_on_character(std::string& text, size_t limit) {
    if (text.size() <= limit) return;
    // text[end] is the first byte to be dropped; while it is a continuation byte, the cut would
    // split a character, so it moves back. With limit 4, "abc€" (6 bytes) has a continuation byte
    // at 4 and the lead byte at 3, leaving "abc".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

}  // namespace

bool probe_ollama(const ClientSettings& settings) {
    auto client = HttpClient::create(settings);
    if (!client) return false;
    const auto status = (*client)->get_status("/api/tags");
    return status.ok() && is_success(*status);
}

std::vector<ModelInfo> fetch_models(const ClientSettings& settings) {
    std::vector<ModelInfo> models;
    auto client = HttpClient::create(settings);
    if (!client) return models;
    const auto reply = (*client)->get("/api/tags", MAX_TAGS_BODY_BYTES);
    if (!reply) return models;
    const json body = json::parse(reply->body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return models;
    const auto list = body.find("models");
    if (list == body.end() || !list->is_array()) return models;
    for (const json& entry : *list) {
        if (!entry.is_object()) continue;
        const auto name = entry.find("name");
        if (name == entry.end() || !name->is_string()) continue;
        const double bytes = static_cast<double>(non_negative_integer(entry, "size"));
        // Divided as a double and narrowed last: 4294967296 bytes give 4.0. An entry without a
        // usable size is still listed, with 0.
        models.push_back({name->get<std::string>(), static_cast<float>(bytes / 1073741824.0)});
    }
    return models;
}

std::string pull_progress_text(const json& line) {
    std::string text;
    if (const auto it = line.find("status"); it != line.end() && it->is_string()) text = it->get<std::string>();
    const uint64_t total = non_negative_integer(line, "total");
    // Also keeps the division below from having a zero divisor.
    if (total == 0) return text;
    const uint64_t completed = non_negative_integer(line, "completed");
    // 1 of 3 gives 33.33, shown as "33%"; a missing "completed" counts as 0%. The value is not
    // capped at 100.
    const double percent = static_cast<double>(completed) / static_cast<double>(total) * 100.0;
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", std::round(percent));
    return text + " — " + number + "%";
}

void pull_model(const ClientSettings& settings, const std::string& model, const Sender<std::string>& progress,
                const std::function<void()>& wake) {
    // The text is queued before the wake-up, so a loop woken by it finds something to drain.
    auto send = [&](std::string text) {
        progress.send(std::move(text));
        if (wake) wake();
    };
    auto client = HttpClient::create(settings);
    if (!client) {
        send(std::string(PULL_ERROR_PREFIX) + " Client HTTP");
        return;
    }
    // With the replace handler, invalid UTF-8 in the model name becomes a replacement character;
    // the default handler would throw, here on a detached thread.
    const std::string body = json{{"model", model}, {"stream", true}}.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string last;
    std::optional<std::string> server_error;
    const TransferEnd end = (*client)->post_lines("/api/pull", body, [&](long, std::string_view line) {
        const auto object = object_line(line);
        // An unreadable or empty line is passed over without ending the pull.
        if (!object) return true;
        if (auto error = error_text(*object)) {
            server_error = std::move(error);
            return false;
        }
        // A pull reports every few kilobytes, so most lines repeat the text already shown (the
        // same step at the same whole percentage): only a change is sent, which spares the frame
        // loop a wake-up per line.
        std::string text = pull_progress_text(*object);
        if (text == last) return true;
        last = std::move(text);
        send(last);
        return true;
    });
    // The order matters. The server's own message says more than a status, so it comes first.
    // Status 0 means no reply arrived and gets a fixed text in place of the client's. A transfer
    // error then covers a stream that broke after the headers, and only a complete, successful
    // reply is judged by its last text.
    if (server_error) {
        send(std::string(PULL_ERROR_PREFIX) + " " + *server_error);
    } else if (end.status == 0) {
        send(std::string(PULL_ERROR_PREFIX) + " Connexion Ollama");
    } else if (end.error) {
        send(std::string(PULL_ERROR_PREFIX) + " " + *end.error);
    } else if (!is_success(end.status)) {
        send(std::string(PULL_ERROR_PREFIX) + " HTTP " + std::to_string(end.status));
    } else if (last.find("success") != std::string::npos) {
        send(PULL_DONE);
    } else {
        send(std::string(PULL_END_PREFIX) + " " + last);
    }
}

json chat_body(const std::string& model, const std::string& prompt, const std::vector<std::string>& images,
               double temperature, bool json_format) {
    json message{{"role", "user"}, {"content", prompt}, {"images", images}};
    // json::array is spelled out because nlohmann braces around a single value can be taken as
    // something other than a one-element list.
    json body{{"model", model},
              {"messages", json::array({std::move(message)})},
              {"stream", true},
              {"options", {{"temperature", temperature}}}};
    if (json_format) body["format"] = "json";
    return body;
}

ChatOutcome chat_stream(HttpClient& client, const json& body,
                        const std::function<void(const std::string& answer)>& on_piece) {
    ChatOutcome out;
    bool done = false;
    bool too_long = false;
    std::optional<std::string> server_error;
    const TransferEnd end = client.post_lines("/api/chat", body.dump(-1, ' ', false, json::error_handler_t::replace), [&](long status, std::string_view line) {
        const auto object = object_line(line);
        if (!object) return true;
        if (auto error = error_text(*object)) {
            server_error = std::move(error);
            return false;
        }
        // Lines under an error status are searched for an "error" text but are kept out of the
        // answer.
        if (!is_success(status)) return true;
        const auto message = object->find("message");
        if (message != object->end() && message->is_object()) {
            const auto content = message->find("content");
            if (content != message->end() && content->is_string()) {
                const auto& piece = content->get_ref<const std::string&>();
                // The closing line carries an empty piece: the answer has not changed.
                if (piece.empty()) {
                } else if (out.answer.size() + piece.size() > MAX_ANSWER_BYTES) {
                    // Takes up to 3 bytes past the limit so that cut_on_character can see whether
                    // the boundary falls inside a character; cut exactly at the limit, it would
                    // return early and leave a split one. With 262140 bytes held, up to 7 are
                    // taken, then trimmed to at most 262144. The subtraction cannot wrap, since
                    // the answer held so far is within the limit.
                    out.answer += piece.substr(0, MAX_ANSWER_BYTES - out.answer.size() + 3);
                    cut_on_character(out.answer, MAX_ANSWER_BYTES);
                    too_long = true;
                    if (on_piece) on_piece(out.answer);
                    return false;
                } else {
                    out.answer += piece;
                    if (on_piece) on_piece(out.answer);
                }
            }
        }
        // Checked after the content, so text carried by the closing line still joins the answer.
        if (const auto d = object->find("done"); d != object->end() && d->is_boolean() && d->get<bool>()) {
            done = true;
            return false;
        }
        return true;
    });
    // Reasons set by the callback come first, because it stopped the reading itself and the status
    // may well be a success. Status 0 with an error must precede the status test, which would
    // otherwise report "HTTP 0". A stream that finishes without a "done" line falls through to
    // ANSWER_CUT.
    if (server_error)
        out.error = *server_error;
    else if (too_long)
        out.error = ANSWER_TOO_LONG;
    else if (end.status == 0 && end.error)
        out.error = *end.error;
    else if (!is_success(end.status))
        out.error = "HTTP " + std::to_string(end.status);
    else if (done)
        return out;
    else if (end.error)
        out.error = *end.error;
    else
        out.error = ANSWER_CUT;
    return out;
}

// The result is a view into the caller's text, which must outlive it, and is not checked as JSON.
// 'Sure: {"a":1} ok' gives '{"a":1}', but "{a} or {b}" comes back whole, middle included.
std::optional<std::string_view> extract_json_object(std::string_view text) {
    const size_t first = text.find('{');
    const size_t last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) return std::nullopt;
    return text.substr(first, last - first + 1);
}

}  // namespace tessaron::ai
