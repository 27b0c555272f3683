/*
 * Runs a scripted HTTP server on its own thread and builds the replies it plays. A request is
 * recorded first, then a copy of the reply set for its path is taken, and its steps are sent with
 * their pauses. Handlers and test code share the request list and the scripts under one mutex.
 * Waits inside a script go through wait_ms, which watches a shared stop flag, so that stop() can
 * join the server thread. A path must have its reply set before the client asks for it, or the
 * answer is 404. The builders at the end only produce data and need no running server.
 */
#include "fake_ollama.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

namespace fake_ollama {

using nlohmann::json;

FakeOllama::FakeOllama() { start(0); }
FakeOllama::FakeOllama(int port) { start(port); }
FakeOllama::~FakeOllama() { stop(); }

// Registers the routes, binds, then starts the accept loop. If binding fails it returns early with
// running_ still false and no thread started, a state stop() copes with.
void FakeOllama::start(int port) {
    server_ = std::make_unique<httplib::Server>();
    auto record = [this](const httplib::Request& req) {
        Request r{req.method, req.target, req.body, {}};
        for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
        // The request is copied before the lock is taken, so the mutex is held only for the
        // append.
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(r));
    };
    auto handle = [this, record](const httplib::Request& req, httplib::Response& res) {
        // Recorded before the reply is chosen, so requests left unanswered or answered 404 are
        // counted as well.
        record(req);
        const Reply reply = reply_for(req.path);
        if (reply.silent) {
            // Holds the request open in slices of 20 ms until wait_ms reports the stop; the
            // handler must return then, or the join in stop() would never finish.
            while (wait_ms(Ms{20})) {
            }
            return;
        }
        if (reply.delay_before_reply.count() > 0 && !wait_ms(reply.delay_before_reply)) return;
        res.status = reply.status;
        // An unchunked reply joins the bytes of its steps and ignores their pauses, `more` and
        // `end`.
        if (!reply.chunked) {
            std::string body;
            for (const Step& s : reply.steps) body += s.bytes;
            res.set_content(body, reply.content_type.c_str());
            return;
        }
        auto stopping = stopping_;
        // httplib calls this provider after the handler has returned, so the reply is captured by
        // value.
        res.set_chunked_content_provider(
            reply.content_type, [this, reply, stopping](size_t, httplib::DataSink& sink) {
                for (const Step& s : reply.steps) {
                    // An empty step is not written, since a chunk of length zero marks the end of
                    // a chunked body; such a step can still serve as a pause. A failed write means
                    // the client is gone and ends the script.
                    if (!s.bytes.empty() && !sink.write(s.bytes.data(), s.bytes.size())) return false;
                    if (s.pause_after.count() > 0 && !wait_ms(s.pause_after)) return false;
                }
                if (reply.more) {
                    // The flag is tested on every round because `more` may never return none.
                    for (size_t i = 0; !stopping->load(); ++i) {
                        const auto chunk = reply.more(i);
                        if (!chunk) break;
                        if (!sink.write(chunk->data(), chunk->size())) return false;
                    }
                }
                // httplib calls the provider again until it reports done or returns false. Every
                // way out does one or the other, so the script is played once. Returning false
                // closes the connection without the final chunk, which the client sees as a cut
                // body.
                switch (reply.end) {
                    case Reply::End::Complete:
                        sink.done();
                        return true;
                    case Reply::End::Drop:
                        return false;
                    case Reply::End::Silence:
                        while (wait_ms(Ms{20})) {
                        }
                        return false;
                }
                return false;
            });
    };
    server_->Get("/api/tags", handle);
    server_->Post("/api/pull", handle);
    server_->Post("/api/chat", handle);
    server_->Get("/", handle);
    // Every other request is recorded too (one sent to a wrong path, or as to a proxy with a full
    // URL) and answered 404.
    auto unknown = [record](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = 404;
        res.set_content(R"({"error":"not found"})", "application/json");
    };
    // httplib tries routes in the order they were registered, so these catch-all patterns must
    // come after the specific ones.
    server_->Get(".*", unknown);
    server_->Post(".*", unknown);

    if (port == 0) {
        // Binding happens here and not on the server thread, so port() and base() are valid as
        // soon as the constructor returns.
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return;
    } else {
        if (!server_->bind_to_port("127.0.0.1", port)) return;
        port_ = port;
    }
    // listen_after_bind blocks for as long as the server runs, hence the thread.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server whose accept loop is running.
    while (!server_->is_running()) std::this_thread::sleep_for(Ms{1});
    running_ = true;
}

void FakeOllama::stop() {
    // The flag is set before the join: a script still pausing or silent would otherwise keep its
    // handler, and with it the server thread, from ending. A second call finds no thread to join,
    // so the destructor may follow an explicit stop().
    stopping_->store(true);
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

bool FakeOllama::wait_ms(Ms ms) const {
    const auto until = std::chrono::steady_clock::now() + ms;
    while (!stopping_->load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        // Sleeps at most 5 ms at a time so that a stop is noticed quickly. A wait of 12 ms takes
        // slices of about 5, 5 and 2 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, Ms{5}));
    }
    return false;
}

// A sequence of one reply, which never runs out because the last one repeats.
void FakeOllama::on(const std::string& path, Reply reply) { on_sequence(path, {std::move(reply)}); }

void FakeOllama::on_sequence(const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(mutex_);
    // Replaces the whole list, including replies not yet given.
    replies_[path] = std::move(replies);
}

// Returns a copy, so the script plays without the lock and a later on() does not alter a reply in
// progress. With replies A and B, successive requests get A, B, B and so on; the last is never
// erased. An empty list counts as no reply.
Reply FakeOllama::reply_for(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = replies_.find(path);
    if (it == replies_.end() || it->second.empty()) return error_reply(404, "not found");
    Reply r = it->second.front();
    if (it->second.size() > 1) it->second.erase(it->second.begin());
    return r;
}

// A copy, because handlers may append to the list while the caller reads it.
std::vector<Request> FakeOllama::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t FakeOllama::count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const Request& r : requests_) n += r.path == path;
    return n;
}

// Binds to port 0 so that the system picks a free port, reads the number back with getsockname,
// and closes the socket without ever listening. Returns 0 if any step fails.
int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// dump() without indentation puts no raw line feed in its output, and those inside strings are
// escaped, so one value is exactly one line.
std::string line(const json& value) { return value.dump() + "\n"; }

json model_entry(const std::string& name, int64_t size, const std::string& family) {
    return {{"name", name},
            {"model", name},
            {"modified_at", "2025-01-01T00:00:00Z"},
            {"size", size},
            {"digest", "sha256:0123456789abcdef"},
            {"details",
             {{"format", "gguf"},
              {"family", family},
              {"families", json::array({family})},
              {"parameter_size", "7B"},
              {"quantization_level", "Q4_K_M"}}}};
}

Reply silent_reply() {
    Reply r;
    r.silent = true;
    return r;
}

Reply headers_then_silence() {
    Reply r;
    // With no steps, the provider goes straight to the silence once httplib has sent the headers.
    r.end = Reply::End::Silence;
    return r;
}

Reply tags_reply(const json& models) {
    Reply r;
    r.content_type = "application/json";
    r.chunked = false;
    r.steps = {{json{{"models", models}}.dump(), Ms{0}}};
    return r;
}

Reply error_reply(int status, const std::string& text) {
    Reply r;
    r.status = status;
    r.content_type = "application/json";
    r.chunked = false;
    r.steps = {{json{{"error", text}}.dump(), Ms{0}}};
    return r;
}

json chat_piece(const std::string& content) {
    return {{"model", "llava:7b"},
            {"created_at", "2025-01-01T00:00:00.000000Z"},
            {"message", {{"role", "assistant"}, {"content", content}}},
            {"done", false}};
}

json chat_done() {
    return {{"model", "llava:7b"},
            {"created_at", "2025-01-01T00:00:01.000000Z"},
            {"message", {{"role", "assistant"}, {"content", ""}}},
            {"done", true},
            {"done_reason", "stop"},
            {"total_duration", 1234567890},
            {"load_duration", 12345678},
            {"prompt_eval_count", 620},
            {"prompt_eval_duration", 123456789},
            {"eval_count", 42},
            {"eval_duration", 987654321}};
}

Reply chat_reply(const std::vector<std::string>& pieces, Ms pause) {
    Reply r;
    // The pause follows each piece but not the closing line: two pieces at 50 ms make three lines
    // and about 100 ms.
    for (const auto& p : pieces) r.steps.push_back({line(chat_piece(p)), pause});
    r.steps.push_back({line(chat_done()), Ms{0}});
    return r;
}

namespace {

json pull_line(const std::string& status, uint64_t total, std::optional<uint64_t> completed) {
    json j{{"status", status}, {"digest", "sha256:6a0746a1ec1a"}, {"total", total}};
    // Left out, not set to zero, when there is no value: the first line of a download has a total
    // only.
    if (completed) j["completed"] = *completed;
    return j;
}

std::vector<Step> pull_start(uint64_t total) {
    return {{line({{"status", "pulling manifest"}}), Ms{0}},
            {line(pull_line("pulling sha256:6a0746a1ec1a", total, std::nullopt)), Ms{0}}};
}

}  // namespace

Reply pull_reply(uint64_t total, const std::vector<int>& percents) {
    Reply r;
    r.steps = pull_start(total);
    // Multiplies before dividing to keep whole percents exact: 47 of 1000 gives 470. Percents must
    // not be negative, as the product is unsigned.
    for (int p : percents) r.steps.push_back({line(pull_line("pulling sha256:6a0746a1ec1a", total, total * p / 100)), Ms{0}});
    r.steps.push_back({line({{"status", "verifying sha256 digest"}}), Ms{0}});
    r.steps.push_back({line({{"status", "writing manifest"}}), Ms{0}});
    r.steps.push_back({line({{"status", "success"}}), Ms{0}});
    return r;
}

Reply pull_failing_at(uint64_t total, int percent, bool drop) {
    Reply r;
    r.steps = pull_start(total);
    r.steps.push_back({line(pull_line("pulling sha256:6a0746a1ec1a", total, total * percent / 100)), Ms{0}});
    // A drop cuts the body without its final chunk. Otherwise the failure is just another line in
    // a complete reply with status 200.
    if (drop)
        r.end = Reply::End::Drop;
    else
        r.steps.push_back({line({{"error", "max retries exceeded: unexpected EOF"}}), Ms{0}});
    return r;
}

Reply garbage_chat_reply(const std::vector<std::string>& pieces) {
    Reply r;
    const std::vector<std::string> garbage = {
        "\xff\xfe{\"message\":{\"content\":\"invalid utf-8\"}}\n",
        "[1,2,3]\n",
        "{\"message\":\"x\"}\n",
        "not json at all\n",
        "\n",
        "{\"message\":{\"content\":42}}\n",
    };
    // Each piece comes after one garbage line, taken in turn, so it takes six pieces to send every
    // kind. The form of the good line varies with i % 3: 0 is plain, 1 is split in two, 2 ends in
    // CRLF.
    for (size_t i = 0; i < pieces.size(); ++i) {
        r.steps.push_back({garbage[i % garbage.size()], Ms{0}});
        std::string l = line(chat_piece(pieces[i]));
        if (i % 3 == 1) {  // an object split across two pauses
            const size_t half = l.size() / 2;
            r.steps.push_back({l.substr(0, half), Ms{30}});
            r.steps.push_back({l.substr(half), Ms{0}});
        } else if (i % 3 == 2) {  // CRLF line end
            // size() - 1 is the position of the final line feed, so the carriage return lands just
            // before it.
            l.insert(l.size() - 1, "\r");
            r.steps.push_back({l, Ms{0}});
        } else {
            r.steps.push_back({l, Ms{0}});
        }
    }
    r.steps.push_back({line(chat_piece(std::string(GARBAGE_LONG_PIECE_BYTES, 'a'))), Ms{0}});
    r.steps.push_back({line(chat_done()), Ms{0}});
    return r;
}

Reply huge_chat_reply(size_t total_bytes, size_t piece_bytes) {
    Reply r;
    const std::string chunk = line(chat_piece(std::string(piece_bytes, 'z')));
    // Counts content letters, not the JSON around them, and rounds down: 1000 bytes in pieces of
    // 300 make 3 chunks. Index 3 then gives the closing line and index 4 ends the reply.
    // piece_bytes must not be 0.
    const size_t count = total_bytes / piece_bytes;
    // Made as it is sent: tens of MiB are never held by the server.
    r.more = [chunk, count, done = line(chat_done())](size_t i) -> std::optional<std::string> {
        if (i < count) return chunk;
        if (i == count) return done;
        return std::nullopt;
    };
    return r;
}

Reply endless_chat_reply(bool silent, Ms pause) {
    Reply r;
    if (silent) {
        r.steps.push_back({line(chat_piece("Je commence")), Ms{0}});
        r.end = Reply::End::Silence;
        return r;
    }
    const std::string chunk = line(chat_piece("encore "));
    r.more = [chunk, pause](size_t) -> std::optional<std::string> {
        // This sleep does not watch the stop flag, so a stop can be delayed by up to one pause;
        // keep the pause short.
        std::this_thread::sleep_for(pause);
        return chunk;
    };
    return r;
}

}  // namespace fake_ollama
