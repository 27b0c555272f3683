#pragma once
// A fake Ollama server for the tests and the benchmark: cpp-httplib on 127.0.0.1 only, a free
// port (or a given one), answering /api/tags, /api/pull and /api/chat from scripts as the real
// server would (chunked application/x-ndjson), and recording every request it receives, on any
// path. Scripts that pause, go silent or stream forever watch the server's stop flag, so they end
// as soon as the server object is destroyed at the end of its test.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace fake_ollama {

using Ms = std::chrono::milliseconds;

struct Step {
    std::string bytes;  // written as one chunk
    Ms pause_after{0};
};

// One scripted reply.
struct Reply {
    enum class End {
        Complete,  // the last chunk, the reply is whole
        Drop,      // the connection is closed in the middle of the body
        Silence,   // nothing more is sent until the server stops
    };
    int status = 200;
    std::string content_type = "application/x-ndjson";
    bool chunked = true;  // false: one body with a Content-Length (the steps joined)
    bool silent = false;  // the request is read and never answered until the server stops
    Ms delay_before_reply{0};
    std::vector<Step> steps;
    // After the steps: called with 0, 1, 2… for more chunks until it returns none (or the client
    // goes away, or the server stops). Lets a script send tens of MiB, or never end.
    std::function<std::optional<std::string>(size_t index)> more;
    End end = End::Complete;
};

struct Request {
    std::string method;
    std::string path;  // as the request line gave it (a full URL when sent as to a proxy)
    std::string body;
    std::multimap<std::string, std::string> headers;
};

class FakeOllama {
public:
    // Listens on 127.0.0.1 at a free port.
    FakeOllama();
    // Listens on 127.0.0.1 at `port`; running() is false when the port is taken.
    explicit FakeOllama(int port);
    ~FakeOllama();
    FakeOllama(const FakeOllama&) = delete;
    FakeOllama& operator=(const FakeOllama&) = delete;

    bool running() const { return running_; }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The reply to every request on `path` from now on ("/api/tags", "/api/pull", "/api/chat").
    // Paths without a reply answer 404 {"error": "not found"}.
    void on(const std::string& path, Reply reply);
    // Replies given in turn to the next requests on `path`; the last one repeats.
    void on_sequence(const std::string& path, std::vector<Reply> replies);

    std::vector<Request> requests() const;
    size_t count(const std::string& path) const;

    // Ends every script, closes the port and waits for the server thread; the destructor does it.
    void stop();

private:
    void start(int port);
    Reply reply_for(const std::string& path);
    bool wait_ms(Ms ms) const;  // sleeps unless the server stops first; false when it stopped

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    bool running_ = false;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Reply>> replies_;
    std::vector<Request> requests_;
};

// A loopback port with nothing listening on it (a stopped server).
int closed_port();

// Builders of the server's documented replies.
std::string line(const nlohmann::json& value);  // compact JSON and a line feed
nlohmann::json model_entry(const std::string& name, int64_t size, const std::string& family = "llama");
Reply silent_reply();                                           // never answers
Reply headers_then_silence();                                   // 200 and its headers only
Reply tags_reply(const nlohmann::json& models);                 // {"models": models}
Reply error_reply(int status, const std::string& text);         // {"error": text}, not streamed
nlohmann::json chat_piece(const std::string& content);          // one "done": false line
nlohmann::json chat_done();                                     // the closing "done": true line
Reply chat_reply(const std::vector<std::string>& pieces, Ms pause = Ms{0});
Reply pull_reply(uint64_t total, const std::vector<int>& percents);  // manifest … success
// A pull going as far as `percent` of its download, then an "error" line (or a dropped connection).
Reply pull_failing_at(uint64_t total, int percent, bool drop);
// Chat scripts: pieces with garbage lines between them (invalid UTF-8, arrays, {"message": "x"},
// CRLF line ends, an object split across two pauses), then one 100 KiB line: a last piece of
// GARBAGE_LONG_PIECE_BYTES letters "a". The answer is the pieces joined, then those letters.
inline constexpr size_t GARBAGE_LONG_PIECE_BYTES = 100 * 1024;
Reply garbage_chat_reply(const std::vector<std::string>& pieces);
Reply huge_chat_reply(size_t total_bytes, size_t piece_bytes);
Reply endless_chat_reply(bool silent, Ms pause = Ms{1});

}  // namespace fake_ollama
