// The AI worker with real threads against the fake server: analyses from the photo menu to the
// catalog and the descriptions handed over for the sidecars, the console messages, and the
// failures. (The descriptions reaching the XMP sidecars through the application's writer are
// tested in tests/app/ai_panel_test.cpp.)
#include <gtest/gtest.h>

#include "ai/answer_reading.h"
#include "ai/encode_for_ai.h"
#include "ai/prompts.h"
#include "ai_fixture.h"
#include "decoder/jpeg_codec.h"

namespace {

using namespace aitest;
using namespace fake_ollama;
using nlohmann::json;

// Collects 6 bits per character and emits a byte whenever 8 are there. For "Zg==", Z is 25 and g
// is 32, so the buffer holds 1632 in 12 bits; shifted right by 4 that is 102, the letter f, and
// the 4 left-over bits are dropped at the padding. The input may hold only the standard alphabet
// and "=".
std::string base64_decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        // At most 12 bits are still needed at any time, so what the shift pushes out at the top
        // was emitted long before.
        buffer = buffer << 6 | static_cast<uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// The size of the JPEG a Base64 text holds; 0 × 0 when it is not one.
std::pair<uint32_t, uint32_t> jpeg_size(const std::string& b64) {
    const std::string bytes = base64_decode(b64);
    // The span only points into bytes, which must therefore outlive the decoding.
    const auto picture = decoder::decode_jpeg_memory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!picture) return {0, 0};
    return {picture->image.width, picture->image.height};
}

TEST(EncodeForAi, SizesAndEncoding) {
    struct Case {
        uint32_t w, h, max_side, want_w, want_h;
    };
    // The longer side is brought to max_side and the other follows, rounded down: 4000 x 1024 /
    // 6000 = 682.67 gives 682. For 5000 x 3 the result would be 0.3, so a side is never less than
    // 1. An image only just over the limit, 775 for 768, keeps its size.
    const Case cases[] = {
        {6000, 4000, 768, 768, 512}, {760, 500, 768, 760, 500},   {775, 500, 768, 775, 500},
        {4000, 6000, 1024, 682, 1024}, {2400, 1600, 512, 512, 341}, {5000, 3, 512, 512, 1},
    };
    for (const Case& c : cases) {
        // Only the arithmetic runs here, without pixels, so sizes of 24 megapixels cost nothing.
        const auto size = ai_image_size(c.w, c.h, c.max_side);
        EXPECT_EQ(size.width, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(size.height, c.want_h) << c.w << "x" << c.h;
    }
    // Small enough to encode in a test: the JPEG is of the size computed.
    EXPECT_EQ(jpeg_size(encode_for_ai(grey_image(1500, 1000), 768)), (std::pair<uint32_t, uint32_t>{768, 512}));
    EXPECT_EQ(jpeg_size(encode_for_ai(grey_image(775, 500), 768)), (std::pair<uint32_t, uint32_t>{775, 500}));
    // An image that cannot be encoded gives an empty text and not a Base64 text of nothing useful;
    // a 10 x 10 image needs 400 bytes, far more than the 12 given next.
    EXPECT_EQ(encode_for_ai(RgbaImage{}, 768), "");
    EXPECT_EQ(encode_for_ai(RgbaImage{10, 10, std::vector<uint8_t>(12)}, 768), "");  // pixels missing
}

TEST(EncodeForAi, NearestNeighbourKeepsColumnsAndRows) {
    // Columns alternate red and blue, so a 2:1 reduction by nearest neighbour (column 2x) keeps
    // only red ones; any averaging would give purple.
    RgbaImage image{64, 16, {}};
    // Pixels are appended row by row, four bytes each, which is the layout RgbaImage expects for
    // its width and height.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const bool red = x % 2 == 0;
            const uint8_t px[4] = {static_cast<uint8_t>(red ? 255 : 0), 0, static_cast<uint8_t>(red ? 0 : 255), 255};
            image.pixels.insert(image.pixels.end(), px, px + 4);
        }
    const std::string bytes = base64_decode(encode_for_ai(image, 32));
    const auto picture = decoder::decode_jpeg_memory(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(picture.ok());
    ASSERT_EQ(picture->image.width, 32u);
    const auto& p = picture->image.pixels;
    for (uint32_t x = 0; x < 32; ++x) {
        // Row 4 lies in the middle of the 8 rows left after halving 16. The decoded picture has
        // three bytes per pixel, red first and blue at offset 2, whereas the input had four.
        const size_t i = 4 * picture->image.row_bytes() + 3 * x;
        // JPEG is lossy, so pure 255 and 0 cannot be demanded. The bounds still exclude averaging,
        // which would put red and blue both near 127.
        EXPECT_GT(p[i], 180) << x;
        EXPECT_LT(p[i + 2], 90) << x;
    }
}

TEST(Base64, StandardAlphabetWithPadding) {
    // One byte left over needs two padding signs, two bytes need one, and three bytes none. The
    // last case has only bytes above 127: they split into 63, 63, 59 and 61, which is "//79", and
    // would go wrong if they were sign-extended on the way.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(in), out) << in;
}

TEST(Prompts, ByteLengths) {
    // size() counts bytes, so a letter outside ASCII adds two or more. Any change to the length of
    // a prompt has to be repeated here.
    EXPECT_EQ(std::string(PROMPT_DESCRIBE).size(), 241u);
    EXPECT_EQ(std::string(PROMPT_RATE).size(), 441u);
    EXPECT_EQ(std::string(PROMPT_CORRECTIONS).size(), 469u);
    EXPECT_EQ(std::string(PROMPT_ALL).size(), 661u);
}

// Copies of what one analysis left behind, taken so that they can be examined after the server and
// the session are gone. An empty adjust means that the folder has no entry for the photo, which is
// different from an entry with default values.
struct Stored {
    ImageMeta meta;
    std::optional<AdjustParams> adjust;
    // Photo → description, as handed over for the XMP sidecars.
    std::vector<std::pair<std::string, std::string>> descriptions;
};

// Submits one analysis of the folder's first photo and runs frames until its result is applied.
Stored analyse(AnalysisKind kind, Reply chat, Folder& folder, RecordingConsole* console_out = nullptr) {
    // The server is declared before the session, so it is destroyed after it and is still there
    // while the session shuts down.
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", std::move(chat));
    Session s(server, folder);
    const RgbaImage image = grey_image(64, 48);
    EXPECT_EQ(submit_analysis(s.ai, folder.photos[0], kind, &image), Submission::Sent);
    EXPECT_TRUE(s.ai.console_open);
    s.run_until_results(1);
    // The session ends with this function, so the console has to be copied out for tests that look
    // at its messages.
    if (console_out) *console_out = s.console;
    Stored out;
    out.descriptions = s.descriptions;
    // Looking up with find leaves the folder untouched; operator[] would create the very entry
    // whose absence some tests check.
    if (auto it = folder.metas.find(folder.photos[0]); it != folder.metas.end()) out.meta = it->second;
    if (auto it = folder.adjusts.find(folder.photos[0]); it != folder.adjusts.end()) out.adjust = it->second;
    return out;
}

TEST(Worker, AnswersAreStored) {
    {
        Folder folder(1);
        folder.metas[folder.photos[0]].stars = 1;
        // Blank space around the answer is trimmed and the control character in the middle
        // removed, while the single space after it stays.
        const Stored s = analyse(AnalysisKind::Describe, chat_reply({"\n\n  Un chat ", "roux\x01 au soleil.\n "}), folder);
        EXPECT_EQ(s.meta.ai_description, "Un chat roux au soleil.");
        // A description has no say over the stars, so the value set beforehand must survive.
        EXPECT_EQ(s.meta.stars, 1);
        using Handed = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(s.descriptions, (Handed{{folder.photos[0], "Un chat roux au soleil."}}));
    }
    {
        Folder folder(1);
        const Stored s = analyse(AnalysisKind::Rate,
                                 chat_reply({"Voici :\n```json\n{\"artistique\": 3, \"technique\": 4, ",
                                             "\"global\": 9, \"commentaire\": \"Net\\u0007 et vif\"}\n```"}),
                                 folder);
        EXPECT_EQ(s.meta.ai_rating_artistic, 3);
        EXPECT_EQ(s.meta.ai_rating_technical, 4);
        EXPECT_EQ(s.meta.ai_rating_overall, 5);  // saturates at 5
        EXPECT_EQ(s.meta.ai_rating_comment, "Net et vif");
        // The photo had no stars, so it takes the overall rating after it was limited: 9 becomes
        // 5, then 5 stars.
        EXPECT_EQ(s.meta.stars, 5);
    }
    {
        Folder folder(1);
        folder.metas[folder.photos[0]].stars = 2;
        const Stored s = analyse(AnalysisKind::Rate, chat_reply({"{\"global\": 4.5, \"technique\": -2}"}), folder);
        // 4.5 is not an integer and counts as 0 instead of being rounded to 4 or 5; the negative
        // rating below ends at 0 too.
        EXPECT_EQ(s.meta.ai_rating_overall, 0);
        EXPECT_EQ(s.meta.ai_rating_technical, 0);
        EXPECT_EQ(s.meta.ai_rating_comment, "");
        EXPECT_EQ(s.meta.stars, 2);  // stars already given are kept
    }
    {
        Folder folder(1);
        const Stored s = analyse(AnalysisKind::Rate, chat_reply({"{}"}), folder);
        // An empty object is a valid answer, so a rating of 0 is stored. A failed analysis is
        // different: there the rating has no value at all.
        EXPECT_EQ(s.meta.ai_rating_overall, 0);
        EXPECT_EQ(s.meta.ai_rating_comment, "");
        EXPECT_EQ(s.meta.stars, 0);
    }
    {
        Folder folder(1);
        const Stored s = analyse(AnalysisKind::Corrections,
                                 chat_reply({"{\"Exposure2012\": 2.5, \"Contrast2012\": -150, \"Tint\": \"x\"}"}), folder);
        ASSERT_TRUE(s.adjust);
        // Starts from the defaults and changes two fields: 2.5 is limited to 1 and -150 to -100.
        // The comparison covers the other fields as well, so the unusable Tint must leave no
        // trace.
        AdjustParams want;
        want.brightness = 1.0f;
        want.contrast = -100.0f;
        EXPECT_EQ(*s.adjust, want);
    }
    {
        Folder folder(1);
        const Stored s = analyse(AnalysisKind::Corrections, chat_reply({"{\"Exposure2012\": 0.0, \"Dehaze\": 0}"}), folder);
        EXPECT_FALSE(s.adjust);  // all zero: nothing changes
    }
    {
        Folder folder(1);
        folder.metas[folder.photos[0]].tagged = true;
        const Stored s = analyse(
            AnalysisKind::All,
            chat_reply({"{\"description\": \"  Une <plage> & la mer.\\u0000 \", \"artistique\": 4, \"technique\": 3, "
                        "\"global\": 4, \"commentaire\": \"Joli\", \"Exposure2012\": -0.3, \"Vibrance\": 20.5}"}),
            folder);
        // The angle brackets and the ampersand are kept as they are: no XML escaping has happened
        // at this stage.
        EXPECT_EQ(s.meta.ai_description, "Une <plage> & la mer.");
        EXPECT_EQ(s.meta.ai_rating_overall, 4);
        EXPECT_EQ(s.meta.stars, 4);
        ASSERT_TRUE(s.adjust);
        // Both corrections lie within their ranges and pass through unchanged, the negative one
        // with its sign.
        EXPECT_FLOAT_EQ(s.adjust->brightness, -0.3f);
        EXPECT_FLOAT_EQ(s.adjust->vibrance, 20.5f);
        using Handed = std::vector<std::pair<std::string, std::string>>;
        // One answer of this kind fills the description, the ratings and the adjustments, and its
        // description is handed over just as that of a plain description request is.
        EXPECT_EQ(s.descriptions, (Handed{{folder.photos[0], "Une <plage> & la mer."}}));
    }
}

TEST(Worker, FailuresChangeNothingAndCloseTheirEntryInRed) {
    struct Case {
        const char* name;
        AnalysisKind kind;
        Reply reply;
        std::string error_prefix;
    };
    // Without the final "done" line the answer counts as interrupted even though its text is
    // complete. The console then shows the text received, a line break and the error.
    Reply cut = chat_reply({"Une descr", "iption coupée"});
    cut.steps.pop_back();
    const Case cases[] = {
        {"unknown model", AnalysisKind::Describe, error_reply(404, "model \"llava:7b\" not found"),
         "model \"llava:7b\" not found"},
        {"empty answer", AnalysisKind::Describe, chat_reply({" \n ", "\t"}), "Réponse vide"},
        {"stream cut before done", AnalysisKind::Describe, cut, "Une description coupée\nRéponse interrompue"},
        {"not JSON", AnalysisKind::Rate, chat_reply({"Je pense que 4 étoiles"}), "Parse JSON échoué: Je pense que 4 étoiles"},
    };
    for (const Case& c : cases) {
        Folder folder(1);
        // An older description is put in place first, so that a failure which cleared or replaced
        // it would be noticed.
        folder.metas[folder.photos[0]].ai_description = "ancienne";
        folder.metas[folder.photos[0]].stars = 1;
        RecordingConsole console;
        const Stored s = analyse(c.kind, c.reply, folder, &console);
        EXPECT_EQ(s.meta.ai_description, "ancienne") << c.name;
        EXPECT_FALSE(s.meta.ai_rating_overall) << c.name;
        EXPECT_TRUE(s.descriptions.empty()) << c.name;
        ASSERT_FALSE(console.messages.empty()) << c.name;
        const ConsoleMessage& last = console.messages.back();
        EXPECT_FALSE(last.pending) << c.name;
        EXPECT_TRUE(last.is_error) << c.name;
        EXPECT_TRUE(last.duration_ms) << c.name;
        // Only the beginning is compared, and the actual response is printed when it differs.
        EXPECT_EQ(last.response.rfind(c.error_prefix, 0), 0u) << c.name << ": " << last.response;
        // The entry must be closed exactly once: left open it would look as if it were still
        // running, and closed twice it would disturb the next job's entry.
        ASSERT_EQ(console.closed.size(), 1u) << c.name;
        EXPECT_TRUE(console.closed[0].second) << c.name;
    }
}

TEST(Worker, RequestCarriesTheModelPromptAndImage) {
    Folder folder(1);
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", chat_reply({"{}"}));
    Session s(server, folder);
    EXPECT_EQ(s.ai.selected_model, "llava:7b");  // the first vision model in server order
    s.ai.ai_resolution = 1024;
    // The longer side goes from 3000 to the chosen 1024, and 2000 x 1024 / 3000 = 682.67 is cut to
    // 682, the size checked at the end.
    const RgbaImage image = grey_image(3000, 2000);
    ASSERT_EQ(submit_analysis(s.ai, folder.photos[0], AnalysisKind::Rate, &image), Submission::Sent);
    s.run_until_results(1);
    // The server has recorded the model probes too, so the chat request is picked out by its path.
    std::optional<json> body;
    for (const auto& r : server.requests())
        if (r.path == "/api/chat") body = json::parse(r.body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["model"], "llava:7b");
    EXPECT_EQ((*body)["format"], "json");
    EXPECT_EQ((*body)["options"], (json{{"temperature", 0.1}}));
    const json& message = (*body)["messages"][0];
    EXPECT_EQ(message["content"], PROMPT_RATE);
    // Must hold before the first image is read from the array below.
    ASSERT_EQ(message["images"].size(), 1u);
    EXPECT_EQ(jpeg_size(message["images"][0]), (std::pair<uint32_t, uint32_t>{1024, 682}));
}

TEST(Worker, SubmissionNeedsAWorkerAModelAndPixels) {
    Folder folder(1);
    FakeOllama server;
    server.on("/api/tags", tags_reply(json::array({model_entry("mistral:7b", 1)})));  // no vision model
    // The state is built directly, without a Session, because the first submission has to be tried
    // before any frame has run.
    AiState ai(endpoint_for(server, std::chrono::milliseconds{2000}), AiClock::time_point{});
    const RgbaImage image = grey_image(8, 8);
    EXPECT_EQ(submit_analysis(ai, folder.photos[0], AnalysisKind::Describe, &image), Submission::Dropped);
    RecordingConsole console;
    const auto apply = [&](const AiResult& result) {
        // The catalog is made anew for each result from the folder as it is at that moment.
        AiCatalog catalog = folder.catalog();
        return apply_ai_result(result, catalog);
    };
    // Probe and listing run on their own threads, so frames are repeated at the same fake instant
    // until the list has been taken over.
    ASSERT_TRUE(worktest::wait_until([&] {
        ai_frame_step(ai, apply, console, AiClock::time_point{});
        return ai.server.models_loaded();
    }));
    ASSERT_TRUE(ai.worker);
    // The list was read, but its only model cannot read images, so no default is chosen and the
    // next submission is dropped.
    EXPECT_EQ(ai.selected_model, "");
    EXPECT_EQ(submit_analysis(ai, folder.photos[0], AnalysisKind::Describe, &image), Submission::Dropped);
    // Chosen by hand, so that the missing pixels are the one remaining reason to refuse. That has
    // its own result, which lets the caller tell a missing preview from a request that cannot be
    // served.
    ai.selected_model = "llava:7b";
    EXPECT_EQ(submit_analysis(ai, folder.photos[0], AnalysisKind::Describe, nullptr), Submission::NeedsPreview);
    // None of the three refusals may leave a job in the queue or open the console.
    EXPECT_EQ(ai.worker->pending_jobs(), 0u);
    EXPECT_FALSE(ai.console_open);
    EXPECT_TRUE(ai.worker->stop_and_wait(std::chrono::seconds{10}));
}

TEST(Worker, TwoJobsOnOnePhotoGetTwoEntriesInOrder) {
    Folder folder(1);
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", chat_reply({"Un ", "chat."}, Ms{20}));
    Session s(server, folder);
    const RgbaImage image = grey_image(16, 16);
    submit_analysis(s.ai, folder.photos[0], AnalysisKind::Describe, &image);
    submit_analysis(s.ai, folder.photos[0], AnalysisKind::Describe, &image);
    EXPECT_EQ(s.ai.worker->pending_jobs(), 2u);
    s.run_until_results(2);
    EXPECT_EQ(s.ai.worker->pending_jobs(), 0u);
    // Job by job: an opening message, updates, one final message; the second job opens only
    // after the first one's final message.
    const auto& m = s.console.messages;
    std::vector<size_t> openings, finals;
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].file, "IMG_0001.JPG");
        // An opening is recognised by being pending with no text yet; updates are pending with
        // text, and a final message is not pending. The indexes therefore give the order in which
        // the console saw them.
        if (m[i].pending && m[i].response.empty()) openings.push_back(i);
        if (!m[i].pending) finals.push_back(i);
    }
    // Both counts are fatal checks, since the comparisons below index into the two lists.
    ASSERT_EQ(openings.size(), 2u);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_LT(openings[0], finals[0]);
    EXPECT_LT(finals[0], openings[1]);
    EXPECT_LT(openings[1], finals[1]);
    EXPECT_EQ(m[finals[1]].response, "Un chat.");
    EXPECT_FALSE(m[finals[1]].is_error);
    EXPECT_EQ(m[finals[1]].time.size(), 8u);  // HH:MM:SS
}

TEST(Worker, ConsoleUpdatesAreCoalescedButTheFinalMessageIsWhole) {
    Folder folder(1);
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    std::vector<std::string> pieces(3000, "mot ");
    server.on("/api/chat", chat_reply(pieces));
    Session s(server, folder);
    const RgbaImage image = grey_image(16, 16);
    submit_analysis(s.ai, folder.photos[0], AnalysisKind::Describe, &image);
    s.run_until_results(1);
    ASSERT_FALSE(s.console.messages.empty());
    // One message per piece would make 3000; fewer than 1500 shows that several pieces were merged
    // into one update.
    EXPECT_LT(s.console.messages.size(), pieces.size() / 2);
    std::string whole;
    for (const auto& p : pieces) whole += p;
    // The console shows the answer untouched, ending in a space: 3000 x 4 = 12,000 bytes. The
    // stored description is trimmed and is one byte shorter.
    EXPECT_EQ(s.console.messages.back().response, whole);
    EXPECT_EQ(folder.metas[folder.photos[0]].ai_description, std::string(trim(whole)));
}

TEST(Worker, ResultAfterAFolderSwitchIsDropped) {
    Folder old_folder(2);
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    Reply slow = chat_reply({"Un chat."});
    // The delay keeps the answer back long enough for the folder to be replaced first.
    slow.delay_before_reply = Ms{300};
    server.on("/api/chat", slow);
    Session s(server, old_folder);
    const RgbaImage image = grey_image(16, 16);
    submit_analysis(s.ai, old_folder.photos[0], AnalysisKind::Describe, &image);
    // The user opens another folder holding a photo of the same name.
    Folder new_folder(2);
    // Later frames apply results to the new folder, while the job still belongs to a photo of the
    // old one. Matching by file name alone would give the description to the wrong picture.
    s.folder = &new_folder;
    // The result still arrives and is counted; it is dropped only when it is applied.
    s.run_until_results(1);
    EXPECT_TRUE(new_folder.metas.empty());
    EXPECT_TRUE(old_folder.metas.empty());
    EXPECT_TRUE(s.descriptions.empty());
}

TEST(Worker, FramesRunWhileTheWorkerHangsAndStoppingDoesNotWait) {
    Folder folder(1);
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", endless_chat_reply(true));
    // With a limit of 300 s, a time-out cannot be what frees the worker during this test.
    Session s(server, folder, std::chrono::milliseconds{300'000});
    const RgbaImage image = grey_image(16, 16);
    submit_analysis(s.ai, folder.photos[0], AnalysisKind::Describe, &image);
    // Waits until the request has reached the server, so that the frames below really run beside a
    // blocked worker and not before it has begun.
    ASSERT_TRUE(worktest::wait_until([&] {
        s.frame();
        return server.count("/api/chat") == 1;
    }));
    // A frame that waited for the worker even once would hang here for the whole 300 s.
    for (int i = 0; i < 200; ++i) {
        const AiFrame f = s.frame();
        EXPECT_TRUE(f.wants_frame);  // a job is pending
    }
    EXPECT_EQ(s.ai.worker->pending_jobs(), 1u);
    // Closing the window: the hanging request is abandoned within about a second.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(s.ai.worker->stop_and_wait(std::chrono::seconds{10}));
    // The bound is generous for slow machines, yet far below the request's own limit, so only an
    // abandoned request can meet it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{5});
}

}  // namespace
