// The Ollama exchanges against the fake server: probe, model list, pull, chat, the bodies sent,
// and that nothing goes anywhere but the configured loopback address.
#include "ai/ollama_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit.h"
#include "common/utf8.h"
#include "fake_ollama.h"

namespace {

using namespace tessaron::ai;
using namespace fake_ollama;
using nlohmann::json;
using std::chrono::milliseconds;

// Short limits: a silent server must fail a test in well under a second, not in 300 s.
ClientSettings settings_for(const std::string& base, milliseconds timeout = milliseconds{400}) {
    // No test in this file supplies the third setting, so it is null in each request made here.
    return {base, timeout, nullptr};
}
// Takes the address from a running fake server, which therefore has to stay alive for as long as
// the returned settings are used.
ClientSettings settings_for(const FakeOllama& server, milliseconds timeout = milliseconds{400}) {
    return settings_for(server.base(), timeout);
}

// Address for the cases named "refused": loopback with a port from closed_port(), so the client
// meets a failed connection and not a slow reply.
std::string closed_base() { return "http://127.0.0.1:" + std::to_string(closed_port()); }

// Each case gets its own FakeOllama, so the request count starts at zero and no case sees the
// replies or requests of another.
TEST(Probe, ActiveOnlyForASuccessStatus) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;  // none: the server is down (closed port)
        bool active;
    };
    // A 302 is neither a success nor an error status. It has to count as inactive as it stands,
    // without a second request to some other place.
    Reply redirect = error_reply(302, "moved");
    const Case cases[] = {
        {"200", tags_reply(json::array()), true},
        {"404", error_reply(404, "not found"), false},
        {"500", error_reply(500, "boom"), false},
        {"redirect is not followed", redirect, false},
        {"silent", silent_reply(), false},
        {"headers then silence: the body is not read", headers_then_silence(), true},
        {"refused", std::nullopt, false},
    };
    for (const Case& c : cases) {
        FakeOllama server;
        if (c.reply) server.on("/api/tags", *c.reply);
        // A case without a reply still has a running server, but the probe is pointed at the
        // closed port instead, which is why the count below is skipped for it.
        const std::string base = c.reply ? server.base() : closed_base();
        EXPECT_EQ(probe_ollama(settings_for(base)), c.active) << c.name;
        if (c.reply) {
            // Exactly one request: a retry after a failure, or a redirect followed back to the
            // same path, would raise the count to 2.
            EXPECT_EQ(server.count("/api/tags"), 1u) << c.name;
        }
    }
}

TEST(ModelList, ReadsNamesAndSizes) {
    FakeOllama server;
    // Sizes arrive in bytes and are reported in units of 2^30: 1 << 32 divided by 1 << 30 gives
    // 4.0. The int64_t is needed because the shift would overflow a 32-bit int. The negative size
    // must come out as 0, not as a negative number.
    json models = json::array({model_entry("llava:7b", int64_t{1} << 32), model_entry("negative", -5),
                               model_entry("qwen2.5vl:7b", 0)});
    // Read as a number, 4.5e9 bytes would give about 4.19; the expected 0 shows that only integer
    // sizes are taken. The entry itself stays in the list.
    models[2]["size"] = 4.5e9;  // a float counts as 0
    // An entry needs a string under "name" to be listed. This one, the numeric name and the bare
    // string after it are left out, and none of them may stop the entries that follow from being
    // read.
    models.push_back(json{{"model", "nameless"}, {"size", 1}});
    models.push_back(json{{"name", 42}});
    models.push_back("just a string");
    // A missing size, unlike a missing name, does not cost the entry its place: it is listed with
    // 0.
    json missing_size = model_entry("no-size", 0);
    missing_size.erase("size");
    models.push_back(missing_size);
    server.on("/api/tags", tags_reply(models));
    const auto got = fetch_models(settings_for(server));
    // The order is the server's own, with the rejected entries simply absent. Comparing floats
    // exactly is fine here because 4 and 0 have exact representations.
    const std::vector<ModelInfo> want = {
        {"llava:7b", 4.0f}, {"negative", 0.0f}, {"qwen2.5vl:7b", 0.0f}, {"no-size", 0.0f}};
    EXPECT_EQ(got, want);
}

// The caller gets the same empty list for a dead server, a silent one and an unusable body, so
// fetch_models alone cannot tell a failure from a server without models.
TEST(ModelList, EmptyOnAnyFailure) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;
    };
    Reply not_json = tags_reply(json::array());
    // Only the body is replaced and the success status stays, so these cases reach the parsing and
    // are not turned away because of the status.
    not_json.steps = {{"<html>hello</html>", Ms{0}}};
    Reply models_not_array = tags_reply(json::array());
    models_not_array.steps = {{R"({"models": {"name": "x"}})", Ms{0}}};
    Reply no_models = tags_reply(json::array());
    no_models.steps = {{R"({"other": []})", Ms{0}}};
    const Case cases[] = {
        {"no \"models\"", no_models},  {"\"models\" not an array", models_not_array},
        {"not JSON", not_json},        {"silent", silent_reply()},
        {"refused", std::nullopt},
    };
    for (const Case& c : cases) {
        FakeOllama server;
        if (c.reply) server.on("/api/tags", *c.reply);
        EXPECT_TRUE(fetch_models(settings_for(c.reply ? server.base() : closed_base())).empty()) << c.name;
    }
}

// Runs a whole pull on the calling thread and returns the texts it sent. Nobody reads until
// pull_model is back, so the channel has to hold all of them meanwhile.
std::vector<std::string> pull_texts(const ClientSettings& settings, const std::string& model = "llava:7b") {
    auto [tx, rx] = tessaron::make_channel<std::string>();
    pull_model(settings, model, tx);
    std::vector<std::string> texts;
    // Draining stops at the first status other than Value. It must not wait for the channel to
    // close, since tx is still in scope here.
    for (auto r = rx.try_recv(); r.status == tessaron::RecvStatus::Value; r = rx.try_recv()) texts.push_back(*r.value);
    return texts;
}

TEST(Pull, ProgressTextsAndFinalText) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;
        std::vector<std::string> texts;
    };
    Reply float_total;
    // Traced line by line: the float total counts as 0, so the first text has no percentage; 50 of
    // 200 gives 25%; a status that is not a string becomes empty, and 2 of 3 rounds to 67%, giving
    // " — 67%". The last step holds text that is not JSON, an array and an invalid UTF-8 byte,
    // none of which sends anything. Without a "success" line the closing text is "Fin: " plus the
    // last text.
    float_total.steps = {{line({{"status", "pulling x"}, {"total", 200.0}, {"completed", 50}}), Ms{0}},
                         {line({{"status", "pulling x"}, {"total", 200}, {"completed", 50}}), Ms{0}},
                         {line({{"status", 7}, {"total", 3}, {"completed", 2}}), Ms{0}},
                         {"not json\n[1]\n\xff\n", Ms{0}}};
    // No steps at all: the stream ends before any status was seen, so nothing follows "Fin: " in
    // the closing text.
    Reply empty;
    Reply http_error_without_text = error_reply(500, "x");
    // The body is not JSON, so no error text can be taken from it and the client falls back to the
    // status number.
    http_error_without_text.steps = {{"oops", Ms{0}}};
    const Case cases[] = {
        // The first layer line without "completed" reads 0 % like the next one: sent once.
        {"complete pull",
         pull_reply(1000, {0, 47, 100}),
         {"pulling manifest", "pulling sha256:6a0746a1ec1a — 0%", "pulling sha256:6a0746a1ec1a — 47%", "pulling sha256:6a0746a1ec1a — 100%", "verifying sha256 digest",
          "writing manifest", "success", "Terminé ✓"}},
        {"float total counts as 0, bad lines skipped",
         float_total,
         {"pulling x", "pulling x — 25%", " — 67%", "Fin:  — 67%"}},
        {"empty stream", empty, {"Fin: "}},
        {"error line at 47 %",
         pull_failing_at(1000, 47, false),
         {"pulling manifest", "pulling sha256:6a0746a1ec1a — 0%", "pulling sha256:6a0746a1ec1a — 47%",
          "[ERREUR] max retries exceeded: unexpected EOF"}},
        {"unknown model", error_reply(404, "pull model manifest: file does not exist"),
         {"[ERREUR] pull model manifest: file does not exist"}},
        {"error status without an error text", http_error_without_text, {"[ERREUR] HTTP 500"}},
        {"refused", std::nullopt, {"[ERREUR] Connexion Ollama"}},
    };
    for (const Case& c : cases) {
        FakeOllama server;
        if (c.reply) server.on("/api/pull", *c.reply);
        // The whole list is compared, so a repeated text, a missing one or a changed order fails
        // as surely as a wrong wording.
        EXPECT_EQ(pull_texts(settings_for(c.reply ? server.base() : closed_base())), c.texts) << c.name;
    }
}

// Same 47 % point as the error-line case above, but here the connection is cut and the server
// sends no explanation. The progress already reported must stay, followed by an error text and not
// by "Fin: ".
TEST(Pull, ConnectionDroppedHalfWayIsAnError) {
    FakeOllama server;
    server.on("/api/pull", pull_failing_at(1000, 47, true));
    const auto texts = pull_texts(settings_for(server));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.end()[-2], "pulling sha256:6a0746a1ec1a — 47%");
    // rfind with position 0 tests for a prefix. What follows the prefix is not pinned down,
    // because the wording for a broken connection is not the fake server's.
    EXPECT_EQ(texts.back().rfind("[ERREUR] ", 0), 0u) << texts.back();
}

TEST(Pull, SendsTheModelNameAsJson) {
    FakeOllama server;
    server.on("/api/pull", pull_reply(10, {100}));
    // A quote, a backslash, a line break and accented letters: pasted into the body unescaped, the
    // first three would break the JSON or change the name.
    const std::string name = "we\"ird\\name\nÉté:7b";
    pull_texts(settings_for(server), name);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Parsed values are compared, so neither key order nor the way characters are escaped matters,
    // while an extra key would fail.
    EXPECT_EQ(json::parse(requests[0].body), (json{{"model", name}, {"stream", true}}));
}

// Each call to on_piece receives the whole answer so far, not just the new part. Keeping every
// copy of a very long answer would take memory growing with the square of its length, hence the
// cap on pieces; calls counts on regardless.
struct Chat {
    ChatOutcome outcome;
    std::vector<std::string> pieces;  // what on_piece saw, in order (the first 100 calls)
    size_t calls = 0;
};

// Sends one chat and returns when the stream is over, with the callback's view beside the outcome.
// The default body has no images, temperature 0.2 and no JSON format; tests that look at the body
// pass their own.
Chat run_chat(const ClientSettings& settings, const json& body = chat_body("llava:7b", "Décris", {}, 0.2, false)) {
    Chat chat;
    auto client = HttpClient::create(settings);
    EXPECT_TRUE(client.ok());
    chat.outcome = chat_stream(**client, body, [&](const std::string& answer) {
        if (++chat.calls <= 100) chat.pieces.push_back(answer);
    });
    return chat;
}

TEST(ChatStream, AccumulatesPiecesAndStopsAtDone) {
    FakeOllama server;
    Reply reply = chat_reply({"Un chat ", "roux."});
    // After "done", the server keeps talking: none of it is read.
    reply.steps.push_back({line(chat_piece(" Et encore.")), Ms{0}});
    // The connection stays open with nothing more to come. A client waiting for the end of the
    // stream instead of "done" would run into the 400 ms limit and report an error.
    reply.end = Reply::End::Silence;
    server.on("/api/chat", reply);
    const Chat chat = run_chat(settings_for(server));
    // gtest evaluates the streamed text only when the check fails, so the error is not
    // dereferenced after a success.
    EXPECT_TRUE(chat.outcome.ok()) << *chat.outcome.error;
    EXPECT_EQ(chat.outcome.answer, "Un chat roux.");
    EXPECT_EQ(chat.pieces, (std::vector<std::string>{"Un chat ", "Un chat roux."}));
}

TEST(ChatStream, SkipsGarbageLines) {
    FakeOllama server;
    const std::vector<std::string> pieces = {"Voici ", "une ", "photo ", "d'été ", "à Paris."};
    server.on("/api/chat", garbage_chat_reply(pieces));
    // The reply also carries one piece of GARBAGE_LONG_PIECE_BYTES, so the limit is 3 s here and
    // not the usual 400 ms.
    const Chat chat = run_chat(settings_for(server, milliseconds{3000}));
    ASSERT_TRUE(chat.outcome.ok()) << *chat.outcome.error;
    EXPECT_EQ(chat.outcome.answer, "Voici une photo d'été à Paris." + std::string(GARBAGE_LONG_PIECE_BYTES, 'a'));
    // Five short pieces and the long one make six calls: a skipped line must not trigger the
    // callback either.
    EXPECT_EQ(chat.pieces.size(), pieces.size() + 1);
}

TEST(ChatStream, AnswersInProseOrCodeFenceKeepTheirText) {
    const std::vector<std::string> answers = {
        "Voici ma note : {\"global\": 4} J'espère que cela aide.",
        "```json\n{\"global\": 4}\n```",
    };
    for (const auto& answer : answers) {
        FakeOllama server;
        // The cut after 7 bytes falls between "```json" and its line break in the second answer
        // and inside "ma" in the first, so the text has to be joined exactly, with nothing trimmed
        // at the seams.
        server.on("/api/chat", chat_reply({answer.substr(0, 7), answer.substr(7)}));
        const Chat chat = run_chat(settings_for(server));
        EXPECT_EQ(chat.outcome.answer, answer);
        // The prose and the fence stay in the answer; taking out the object is a separate step for
        // whoever needs the JSON.
        ASSERT_TRUE(extract_json_object(chat.outcome.answer).has_value());
        EXPECT_EQ(*extract_json_object(chat.outcome.answer), "{\"global\": 4}");
    }
}

TEST(ChatStream, FailuresAreErrorsWithThePartialAnswerKept) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;
        std::string error;  // empty: any client error text
        std::string partial;
    };
    Reply error_line = chat_reply({"Un début"});
    // The last step of chat_reply is its "done" line. Replacing it leaves one good piece followed
    // by an error inside a stream that began with a success status.
    error_line.steps.back() = {line({{"error", "model runner has unexpectedly stopped"}}), Ms{0}};
    Reply no_done = chat_reply({"Un début"});
    // Removing the "done" line here, before the copies below are made, gives all three replies the
    // same piece and leaves only the way the stream ends to differ.
    no_done.steps.pop_back();
    Reply dropped = no_done;
    dropped.end = Reply::End::Drop;
    Reply silent_after_piece = no_done;
    silent_after_piece.end = Reply::End::Silence;
    Reply status_500_plain = error_reply(500, "");
    status_500_plain.steps = {{"Internal Server Error", Ms{0}}};
    const Case cases[] = {
        {"unknown model", error_reply(404, "model \"llava:7b\" not found, try pulling it first"),
         "model \"llava:7b\" not found, try pulling it first", ""},
        {"400 with its text", error_reply(400, "invalid image"), "invalid image", ""},
        {"500 without JSON", status_500_plain, "HTTP 500", ""},
        {"error line after a piece", error_line, "model runner has unexpectedly stopped", "Un début"},
        {"stream ends without done", no_done, ANSWER_CUT, "Un début"},
        {"connection dropped", dropped, "", "Un début"},
        {"silence after a piece (time-out)", silent_after_piece, "", "Un début"},
        {"silent server", silent_reply(), "", ""},
        {"endless silence", endless_chat_reply(true), "", "Je commence"},
        {"refused", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        FakeOllama server;
        if (c.reply) server.on("/api/chat", *c.reply);
        const Chat chat = run_chat(settings_for(c.reply ? server.base() : closed_base()));
        // A fatal check, because the lines below dereference the error.
        ASSERT_FALSE(chat.outcome.ok()) << c.name;
        EXPECT_FALSE(chat.outcome.error->empty()) << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(*chat.outcome.error, c.error) << c.name;
        }
        // Text received before the failure is still handed back, so the caller can show it beside
        // the error.
        EXPECT_EQ(chat.outcome.answer, c.partial) << c.name;
    }
}

TEST(ChatStream, EndlessPiecesEndAtTheTimeLimit) {
    FakeOllama server;
    // Pieces keep arriving, so a limit on silence alone would not end this stream; the 300 ms have
    // to bound the request as a whole.
    server.on("/api/chat", endless_chat_reply(false));
    const auto start = std::chrono::steady_clock::now();
    const Chat chat = run_chat(settings_for(server, milliseconds{300}));
    ASSERT_FALSE(chat.outcome.ok());
    EXPECT_FALSE(chat.outcome.answer.empty());
    // How many pieces fit into the limit depends on the machine, so only the start of the answer
    // is compared.
    EXPECT_EQ(chat.outcome.answer.rfind("encore ", 0), 0u);
    // Not a speed check: only that the stream did not go on for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(ChatStream, HugeAnswerIsCutOnACharacterBoundary) {
    FakeOllama server;
    // Three-byte characters in pieces of 7 characters: the limit falls inside a character.
    Reply reply = huge_chat_reply(size_t{40} << 20, 7);
    const std::string chunk = line(chat_piece("€€€€€€€"));
    // Repeats the same line while i is below 40 MiB divided by the line's length, then ends the
    // stream. The bound counts stream bytes, JSON wrapping included, so the answer text adds up to
    // less than 40 MiB.
    reply.more = [chunk](size_t i) -> std::optional<std::string> {
        if (i < (size_t{40} << 20) / chunk.size()) return chunk;
        return std::nullopt;
    };
    server.on("/api/chat", reply);
    // With 20 s to spend, the size limit is meant to be reached first; the exact error text below
    // tells it from a time-out.
    const Chat chat = run_chat(settings_for(server, milliseconds{20000}));
    ASSERT_FALSE(chat.outcome.ok());
    EXPECT_EQ(*chat.outcome.error, ANSWER_TOO_LONG);
    EXPECT_LE(chat.outcome.answer.size(), MAX_ANSWER_BYTES);
    // Dropping a split three-byte character costs at most the 2 bytes of it that had fitted, so
    // the length lies between MAX_ANSWER_BYTES - 2 and MAX_ANSWER_BYTES.
    EXPECT_GT(chat.outcome.answer.size(), MAX_ANSWER_BYTES - 3);
    EXPECT_TRUE(tessaron::is_valid_utf8(chat.outcome.answer));
}

TEST(ChatStream, SendsTheBodyBuiltAsJson) {
    FakeOllama server;
    server.on("/api/chat", chat_reply({"ok"}));
    const std::string model = "mod\"èle\\\n:7b";
    const std::string prompt = "Ligne 1\nLigne \"2\" \\ é";
    run_chat(settings_for(server), chat_body(model, prompt, {"QUJD", "REVG"}, 0.1, true));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/chat");
    const auto type = requests[0].headers.find("Content-Type");
    ASSERT_NE(type, requests[0].headers.end());
    EXPECT_EQ(type->second, "application/json");
    const json body = json::parse(requests[0].body);
    EXPECT_EQ(body, (json{{"model", model},
                          {"messages", {{{"role", "user"}, {"content", prompt}, {"images", {"QUJD", "REVG"}}}}},
                          {"stream", true},
                          {"options", {{"temperature", 0.1}}},
                          {"format", "json"}}));
    EXPECT_EQ(body["model"].get<std::string>(), model);  // byte for byte
    // Without the JSON flag the key is absent altogether, not present with a null or empty value.
    EXPECT_FALSE(chat_body("m", "p", {}, 0.2, false).contains("format"));
}

TEST(Client, IgnoresProxyVariables) {
    FakeOllama server;
    // A second fake server plays the proxy, so a request sent through it would be recorded there
    // and missing from the first one.
    FakeOllama proxy;
    server.on("/api/tags", tags_reply(json::array({model_entry("llava:7b", 1)})));
    server.on("/api/chat", chat_reply({"ok"}));
    server.on("/api/pull", pull_reply(10, {100}));
    const std::string proxy_url = proxy.base();
    testkit::ScopedEnv a("http_proxy", proxy_url), b("HTTP_PROXY", proxy_url), c("ALL_PROXY", proxy_url),
        d("all_proxy", proxy_url), e("no_proxy", std::nullopt), f("NO_PROXY", std::nullopt);
    EXPECT_TRUE(probe_ollama(settings_for(server)));
    EXPECT_EQ(fetch_models(settings_for(server)).size(), 1u);
    EXPECT_TRUE(run_chat(settings_for(server)).outcome.ok());
    EXPECT_EQ(pull_texts(settings_for(server)).back(), "Terminé ✓");
    // One request each for the probe, the listing, the chat and the pull.
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_TRUE(proxy.requests().empty());
}

TEST(ExtractJsonObject, FirstOpeningToLastClosingBrace) {
    struct Case {
        const char* text;
        std::optional<std::string> object;
    };
    // The result is a span of text, not checked JSON: two objects with words between them come
    // back as one piece that a parser will reject. When the last closing brace stands before the
    // first opening one, there is no object.
    const Case cases[] = {
        {"Voici : {\"a\": 1} fin", "{\"a\": 1}"},
        {"```json\n{\"a\": {\"b\": 2}}\n```", "{\"a\": {\"b\": 2}}"},
        {"{\"a\": 1} et {\"b\": 2}", "{\"a\": 1} et {\"b\": 2}"},
        {"} puis {", std::nullopt},
        {"aucune accolade", std::nullopt},
        {"{", std::nullopt},
        {"{}", "{}"},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = extract_json_object(c.text);
        EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.object) << c.text;
    }
}

}  // namespace
