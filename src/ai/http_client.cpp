#include "ai/http_client.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace tessaron::ai {

void prepare_http() {
    // curl's global set-up is not thread-safe against other threads using the libraries it sets
    // up (TLS, SSH): done once, by the first caller, which should be the main thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

struct Transfer {
    CURL* handle = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    // Body handling: either collected (bounded), discarded, or split into lines.
    std::string* collect = nullptr;
    size_t collect_limit = 0;
    bool too_large = false;
    LineReader* lines = nullptr;
    long status = 0;
    bool stopped = false;
    bool headers_only = false;  // stop once the final reply header block has arrived
};

long status_of(CURL* handle) {
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->status == 0) t->status = status_of(t->handle);
    if (t->collect) {
        if (t->collect->size() + n > t->collect_limit) {
            t->too_large = true;
            return 0;
        }
        t->collect->append(data, n);
    } else if (t->lines) {
        if (!t->lines->feed(std::string_view(data, n))) {
            t->stopped = true;
            return 0;
        }
    }
    return n;
}

// With headers_only, ends the transfer at the blank line closing a final (non-1xx) header block:
// the status is all a probe wants, and a server that then goes silent must not hold it.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (t->headers_only && (line == "\r\n" || line == "\n")) {
        const long code = status_of(t->handle);
        if (code >= 200) {
            t->status = code;
            t->stopped = true;
            return 0;
        }
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

}  // namespace

struct HttpClient::Curl {
    CURL* handle = nullptr;
    ~Curl() {
        if (handle) curl_easy_cleanup(handle);
    }
};

HttpClient::HttpClient(ClientSettings settings, std::unique_ptr<Curl> curl)
    : settings_(std::move(settings)), curl_(std::move(curl)) {}

HttpClient::~HttpClient() = default;

Result<std::unique_ptr<HttpClient>> HttpClient::create(ClientSettings settings) {
    prepare_http();
    auto curl = std::make_unique<Curl>();
    curl->handle = curl_easy_init();
    if (!curl->handle) return make_error("Client HTTP");
    return std::unique_ptr<HttpClient>(new HttpClient(std::move(settings), std::move(curl)));
}

namespace {

// Options set before every request on a reused handle.
void prepare(CURL* h, const ClientSettings& s, const std::string& url, Transfer& t, char* error_text) {
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    // The server is on this machine: proxy variables (http_proxy, ALL_PROXY…) must not divert it.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(s.timeout.count()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    error_text[0] = '\0';
    t.handle = h;
    t.cancel = s.cancel.get();
}

std::string error_of(CURLcode code, const char* error_text) {
    if (error_text[0] != '\0') return error_text;
    return curl_easy_strerror(code);
}

}  // namespace

Result<HttpReply> HttpClient::get(std::string_view path, size_t max_body) {
    HttpReply reply;
    Transfer t;
    t.collect = &reply.body;
    t.collect_limit = max_body;
    char error_text[CURL_ERROR_SIZE];
    prepare(curl_->handle, settings_, settings_.base + std::string(path), t, error_text);
    const CURLcode code = curl_easy_perform(curl_->handle);
    if (t.too_large) return make_error("Réponse trop longue");
    if (code != CURLE_OK) return make_error(error_of(code, error_text));
    reply.status = status_of(curl_->handle);
    return reply;
}

Result<long> HttpClient::get_status(std::string_view path) {
    Transfer t;
    t.headers_only = true;
    char error_text[CURL_ERROR_SIZE];
    prepare(curl_->handle, settings_, settings_.base + std::string(path), t, error_text);
    curl_easy_setopt(curl_->handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl_->handle, CURLOPT_HEADERDATA, &t);
    const CURLcode code = curl_easy_perform(curl_->handle);
    if (t.stopped) return t.status;
    if (code != CURLE_OK) return make_error(error_of(code, error_text));
    return status_of(curl_->handle);
}

TransferEnd HttpClient::post_lines(std::string_view path, const std::string& json_body, const StreamHandler& on_line) {
    TransferEnd end;
    Transfer t;
    LineReader reader([&](std::string_view line) { return on_line(t.status, line); });
    t.lines = &reader;
    char error_text[CURL_ERROR_SIZE];
    CURL* h = curl_->handle;
    prepare(h, settings_, settings_.base + std::string(path), t, error_text);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // curl would otherwise announce large bodies with "Expect: 100-continue" and wait for a reply.
    if (headers) headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, json_body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_body.size()));
    const CURLcode code = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (t.status == 0) t.status = status_of(h);
    end.status = t.status;
    end.stopped = t.stopped;
    if (!t.stopped) {
        if (code != CURLE_OK)
            end.error = error_of(code, error_text);
        else if (!reader.finish())
            end.stopped = true;
    }
    return end;
}

}  // namespace tessaron::ai
