#pragma once
// A blocking HTTP/1.1 client for the Ollama server (libcurl), one per thread. Only plain HTTP is
// allowed, proxy variables are ignored and redirects are never followed, so a request reaches the
// configured loopback address or nothing. The one header added is the JSON content type of a body.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ai/line_reader.h"
#include "ai/ollama_endpoint.h"
#include "common/result.h"

namespace tessaron::ai {

// How a streamed exchange ended.
struct TransferEnd {
    long status = 0;                   // HTTP status; 0 when no reply header arrived
    bool stopped = false;              // the line handler asked to stop reading
    std::optional<std::string> error;  // the transfer failed: the client's error text
};

struct HttpReply {
    long status = 0;
    std::string body;
};

// Sets the HTTP library up for the whole process; later calls do nothing. Call it on the main
// thread before any request thread starts (every client also calls it, as a fallback).
void prepare_http();

class HttpClient {
public:
    // Fails only when libcurl cannot give a handle.
    static Result<std::unique_ptr<HttpClient>> create(ClientSettings settings);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET base + path; the body is read up to `max_body` bytes (beyond that: an error).
    Result<HttpReply> get(std::string_view path, size_t max_body);
    // GET base + path, reading only the status: the body is discarded as it comes.
    Result<long> get_status(std::string_view path);
    // POST the JSON body to base + path and hand over each line of the reply as it arrives, with
    // the reply's status. Lines longer than MAX_LINE_BYTES are skipped (LineReader).
    using StreamHandler = std::function<bool(long status, std::string_view line)>;
    TransferEnd post_lines(std::string_view path, const std::string& json_body, const StreamHandler& on_line);

    const ClientSettings& settings() const { return settings_; }

private:
    struct Curl;
    HttpClient(ClientSettings settings, std::unique_ptr<Curl> curl);
    ClientSettings settings_;
    std::unique_ptr<Curl> curl_;
};

}  // namespace tessaron::ai
