// The local AI in the window, against the fake Ollama server: the "IA LOCALE" section for each
// server state, the photo menu's AI lines, the pull button, the "Console IA" log and window, and
// results reaching (or, after a folder change, not reaching) the photos' records.
#include <gtest/gtest.h>

// GCC 12 warns wrongly about "literal" + std::string at -O2 (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

#include <string>
#include <vector>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/windows/windows.h"
#include "fake_ollama.h"
#include "harness.h"

using namespace harness;
using namespace fake_ollama;
namespace ai = tessaron::ai;

namespace {

constexpr ImU32 RED = tessaron::ui::rgb(226, 109, 109);
constexpr ImU32 GREEN = tessaron::ui::rgb(111, 195, 135);

ai::OllamaEndpoint endpoint_for(const std::string& base) {
    ai::OllamaEndpoint e;
    e.base = base;
    e.probe_timeout = Ms(300);
    e.list_timeout = Ms(500);
    e.chat_timeout = Ms(3000);
    e.pull_timeout = Ms(3000);
    return e;
}

ImVec2 centre_of(const std::string& text) {
    const auto* p = tessaron::ui::text_log().find(text);
    EXPECT_NE(p, nullptr) << text;
    if (!p) return ImVec2(-100, -100);
    return ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2);
}

// The card of a photo: its caption, the last place its name is drawn (the header shows it first).
ImVec2 card_of(const std::string& name) {
    const auto& log = tessaron::ui::text_log();
    for (size_t i = log.texts.size(); i-- > 0;)
        if (log.texts[i] == name) {
            const auto& p = log.placements[i];
            return ImVec2((p.min.x + p.max.x) / 2, p.min.y - 40);
        }
    ADD_FAILURE() << name;
    return ImVec2(-100, -100);
}

ImU32 colour_of(const std::string& text) {
    const auto* p = tessaron::ui::text_log().find(text);
    return p ? p->color : 0;
}

// A window with photos whose previews decode to a plain picture, pointed at `server`.
struct AiWindow {
    explicit AiWindow(const std::string& base, std::vector<std::string> names = {"IMG_0001.JPG", "IMG_0002.JPG"})
        : h([](AppServices& s) {
              s.load_preview = [](const std::string&) -> Result<RgbaImage> { return picture(1200, 800); };
              s.read_exif = [](const std::string&) { return ExifSummary{}; };
          }) {
        h.app().set_ai_endpoint(endpoint_for(base));
        photos = h.set_photos(names);
    }
    bool active() {
        return h.run_until([&] { return h.app().ai().server.status() == ai::AiStatus::Active && h.app().ai().worker; });
    }
    Harness h;
    std::vector<std::string> photos;
};

Reply vision_tags() {
    return tags_reply(nlohmann::json::array({model_entry("mistral:7b", int64_t{4} << 30),
                                             model_entry("llava:7b", int64_t{4683087332})}));
}

ai::ConsoleMessage message(const std::string& file, const std::string& response, bool pending,
                           std::optional<uint64_t> ms = std::nullopt, bool error = false) {
    ai::ConsoleMessage m;
    m.time = "12:00:00";
    m.file = file;
    m.prompt = "Décris\nla photo";
    m.response = response;
    m.pending = pending;
    m.duration_ms = ms;
    m.is_error = error;
    return m;
}

}  // namespace

// The section follows the server's state: only the status row and the download button while it
// is not active, the model, resolution and console controls once it is.
TEST(AiSection, ShowsWhatEachServerStateAllows) {
    FakeOllama silent;
    silent.on("/api/tags", silent_reply());
    FakeOllama active;
    active.on("/api/tags", vision_tags());
    struct Case {
        std::string base;
        ai::AiStatus status;
        std::string status_text;
        bool controls;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closed_port()), ai::AiStatus::Inactive, "Ollama inactif", false},
        {silent.base(), ai::AiStatus::Checking, "Vérification…", false},
        {active.base(), ai::AiStatus::Active, "Ollama actif", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status_text);
        AiWindow w(c.base);
        if (c.status == ai::AiStatus::Checking) {
            w.h.run_until([&] { return silent.count("/api/tags") > 0; });
            w.h.frame();
        } else {
            ASSERT_TRUE(w.h.run_until([&] { return w.h.app().ai().server.status() == c.status; }));
            if (c.controls) w.h.run_until([&] { return !w.h.app().ai().models.empty(); });
            w.h.frame();
        }
        EXPECT_EQ(w.h.app().ai().server.status(), c.status);
        EXPECT_TRUE(w.h.drew(c.status_text));
        EXPECT_TRUE(w.h.drew("↺"));
        EXPECT_EQ(w.h.drew("Télécharger Ollama"), !c.controls);
        EXPECT_EQ(w.h.drew("Modèle"), c.controls);
        EXPECT_EQ(w.h.drew("Console IA"), c.controls);
        EXPECT_EQ(w.h.drew("768 px"), c.controls);
        if (c.controls) {
            // The first vision model in server order is chosen, and shown on the menu's face.
            EXPECT_EQ(w.h.app().ai().selected_model, "llava:7b");
            EXPECT_TRUE(w.h.drew("llava:7b"));
            EXPECT_EQ(colour_of("Ollama actif"), tessaron::ui::color::PRIMARY);
        } else {
            EXPECT_EQ(colour_of(c.status_text), tessaron::ui::color::SECONDARY);
        }
    }
}

// "Télécharger Ollama" opens the download page through the opener, "↺" probes again at once.
TEST(AiSection, DownloadAndRefreshButtons) {
    AiWindow w("http://127.0.0.1:" + std::to_string(closed_port()));
    std::vector<std::string> opened;
    w.h.app().set_url_opener([&](const std::string& url) { opened.push_back(url); });
    ASSERT_TRUE(w.h.run_until([&] { return w.h.app().ai().server.status() == ai::AiStatus::Inactive; }));
    w.h.frame();
    w.h.click(centre_of("Télécharger Ollama"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://ollama.com/", 0), 0u);

    w.h.click(centre_of("↺"));
    // Back to checking at once, and probed again in the next frames, whatever the schedule said.
    EXPECT_EQ(w.h.app().ai().server.status(), ai::AiStatus::Checking);
    EXPECT_TRUE(w.h.run_until([&] { return w.h.app().ai().server.status() == ai::AiStatus::Inactive; }));
}

// The photo menu's AI half: one grey line saying why while no model or no server, the six
// actions otherwise.
TEST(AiPhotoMenu, LinesFollowServerAndModel) {
    const std::vector<std::string> actions = {"✏ Décrire la photo", "★ Noter la photo",
                                              TESSARON_EMOJI_PALETTE " Générer corrections XMP",
                                              "⚡ Tout (1 seul appel)", "⊞ Comparer la rafale",
                                              TESSARON_EMOJI_TROPHY " IA: choisir la meilleure de la rafale"};
    FakeOllama no_vision;
    no_vision.on("/api/tags", tags_reply(nlohmann::json::array({model_entry("mistral:7b", 1 << 30)})));
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    {
        SCOPED_TRACE("no vision model");
        AiWindow w(no_vision.base());
        ASSERT_TRUE(w.active());
        w.h.frame();
        w.h.click(card_of("IMG_0001.JPG"), /*right=*/true);
        EXPECT_TRUE(w.h.drew("IA Locale"));
        EXPECT_TRUE(w.h.drew("Aucun modèle sélectionné"));
        EXPECT_EQ(colour_of("Aucun modèle sélectionné"), tessaron::ui::color::HINT);
        for (const auto& a : actions) EXPECT_FALSE(w.h.drew(a)) << a;
    }
    {
        SCOPED_TRACE("server gone with a model chosen");
        AiWindow w(server.base());
        ASSERT_TRUE(w.active());
        w.h.run_until([&] { return !w.h.app().ai().selected_model.empty(); });
        w.h.app().set_ai_endpoint(endpoint_for("http://127.0.0.1:" + std::to_string(closed_port())));
        w.h.app().ai().selected_model = "llava:7b";
        ASSERT_TRUE(w.h.run_until([&] { return w.h.app().ai().server.status() == ai::AiStatus::Inactive; }));
        w.h.click(card_of("IMG_0001.JPG"), true);
        EXPECT_TRUE(w.h.drew("Ollama non disponible"));
        for (const auto& a : actions) EXPECT_FALSE(w.h.drew(a)) << a;
    }
    {
        SCOPED_TRACE("active with a model");
        AiWindow w(server.base());
        ASSERT_TRUE(w.active());
        w.h.run_until([&] { return !w.h.app().ai().selected_model.empty(); });
        w.h.click(card_of("IMG_0001.JPG"), true);
        for (const auto& a : actions) EXPECT_TRUE(w.h.drew(a)) << a;
        EXPECT_FALSE(w.h.drew("Ollama non disponible"));
    }
}

// A description asked from the menu reaches the record and the inspector; the console entry
// grows, ends "✓" with its duration; a failure ends "✗" in red with the server's text.
TEST(AiPhotoMenu, DescribeFillsRecordAndConsole) {
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on_sequence("/api/chat", {chat_reply({"Un chat ", "sur un toit."}, Ms(20)),
                                     error_reply(404, "model \"llava:7b\" not found")});
    AiWindow w(server.base());
    ASSERT_TRUE(w.active());
    w.h.run_until([&] { return !w.h.app().ai().selected_model.empty(); });
    w.h.app().select(0);
    w.h.click(card_of("IMG_0001.JPG"), true);
    w.h.click(centre_of("✏ Décrire la photo"));
    EXPECT_TRUE(w.h.app().ai().console_open);
    const std::string& photo = w.photos[0];
    ASSERT_TRUE(w.h.run_until([&] {
        auto it = w.h.app().edits().metas.find(photo);
        return it != w.h.app().edits().metas.end() && it->second.ai_description;
    }));
    EXPECT_EQ(*w.h.app().edits().metas.at(photo).ai_description, "Un chat sur un toit.");
    w.h.run_until([&] { return w.h.app().ai().worker->pending_jobs() == 0; });
    w.h.frame();
    // The inspector shows it; the console has one entry, done.
    EXPECT_TRUE(w.h.drew("Description IA"));
    EXPECT_TRUE(w.h.drew("Un chat sur un toit."));
    ASSERT_EQ(w.h.app().console_log.size(), 1u);
    const ConsoleEntry& done = w.h.app().console_log[0];
    EXPECT_FALSE(done.pending);
    EXPECT_FALSE(done.is_error);
    EXPECT_TRUE(done.duration_ms.has_value());
    EXPECT_EQ(done.file, "IMG_0001.JPG");
    EXPECT_TRUE(w.h.drew("✓"));
    EXPECT_TRUE(w.h.drew("✓ Idle"));

    // The second request fails: its own entry, "✗", the error in red; the description stays.
    w.h.app().analyse_photo(photo, ai::AnalysisKind::Describe);
    ASSERT_TRUE(w.h.run_until([&] { return w.h.app().console_log.size() == 2 && !w.h.app().console_log[1].pending; }));
    w.h.frame();
    const ConsoleEntry& failed = w.h.app().console_log[1];
    EXPECT_TRUE(failed.is_error);
    EXPECT_NE(failed.response.find("not found"), std::string::npos) << failed.response;
    EXPECT_TRUE(w.h.drew("✗"));
    EXPECT_EQ(colour_of("✗"), RED);
    EXPECT_EQ(colour_of(failed.response), RED);
    EXPECT_EQ(*w.h.app().edits().metas.at(photo).ai_description, "Un chat sur un toit.");

    // "Effacer" empties the log.
    w.h.click(centre_of("Effacer"));
    EXPECT_TRUE(w.h.app().console_log.empty());
}

// A result that arrives after another folder was opened changes nothing there, not even the
// photo of the same name.
TEST(AiResults, ResultAfterFolderSwitchChangesNothing) {
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    Reply slow = chat_reply({"{\"artistique\":4,\"technique\":5,\"global\":5,\"commentaire\":\"net\"}"});
    slow.delay_before_reply = Ms(400);
    server.on("/api/chat", slow);
    AiWindow w(server.base());
    ASSERT_TRUE(w.active());
    w.h.run_until([&] { return !w.h.app().ai().selected_model.empty(); });
    w.h.app().analyse_photo(w.photos[0], ai::AnalysisKind::Rate);
    ASSERT_TRUE(w.h.run_until([&] { return server.count("/api/chat") == 1; }));
    const auto other = w.h.set_photos({"IMG_0001.JPG", "IMG_0002.JPG"}, "/other");
    ASSERT_TRUE(w.h.run_until([&] { return w.h.app().ai().worker->pending_jobs() == 0; }));
    for (int i = 0; i < 3; ++i) w.h.frame();
    EXPECT_TRUE(w.h.app().edits().metas.empty());
    // The console still tells what happened.
    ASSERT_EQ(w.h.app().console_log.size(), 1u);
    EXPECT_FALSE(w.h.app().console_log[0].pending);
}

// Frames keep coming and return while the model never answers; closing leaves at once.
TEST(AiResults, FramesRunWhileTheWorkerHangs) {
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", endless_chat_reply(/*silent=*/true));
    AiWindow w(server.base());
    ASSERT_TRUE(w.active());
    w.h.run_until([&] { return !w.h.app().ai().selected_model.empty(); });
    w.h.app().analyse_photo(w.photos[0], ai::AnalysisKind::All);
    ASSERT_TRUE(w.h.run_until([&] { return server.count("/api/chat") == 1; }));
    for (int i = 0; i < 50; ++i) w.h.frame();
    EXPECT_EQ(w.h.app().ai().worker->pending_jobs(), 1u);
    w.h.frame();
    EXPECT_TRUE(w.h.drew("⏳ 1 tâche(s) en attente"));
    EXPECT_TRUE(w.h.drew("▌"));
    const auto before = std::chrono::steady_clock::now();
    w.h.app().on_exit();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

// Two quick clicks on "⬇ Pull" start one pull; its progress shows, and its end lets a new one start.
TEST(AiPull, DoubleClickStartsOnePull) {
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    Reply pull = pull_reply(1000, {10, 50, 100});
    pull.steps.front().pause_after = Ms(300);
    server.on("/api/pull", pull);
    AiWindow w(server.base());
    ASSERT_TRUE(w.active());
    w.h.run_until([&] { return !w.h.app().ai().selected_model.empty(); });
    w.h.frame();
    const ImVec2 at = centre_of("⬇ Pull");
    w.h.click(at);
    w.h.click(at);
    ASSERT_TRUE(w.h.app().ai().pull.pull_model_name.has_value());
    EXPECT_TRUE(w.h.drew("Pull llava:7b: " + w.h.app().ai().pull.pull_status));
    ASSERT_TRUE(w.h.run_until([&] { return !w.h.app().ai().pull.pull_model_name; }));
    EXPECT_EQ(server.count("/api/pull"), 1u);
    EXPECT_EQ(w.h.app().ai().pull.pull_status, "Terminé ✓");
}

// The console log's own rules: one entry per job, matched by file; durations; the cap.
TEST(AiConsole, LogRules) {
    std::vector<ConsoleEntry> log;
    tessaron::console_receive(log, message("a.jpg", "", true));
    tessaron::console_receive(log, message("a.jpg", "Un", true));
    tessaron::console_receive(log, message("a.jpg", "Un chat", false, 850));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].response, "Un chat");
    EXPECT_FALSE(log[0].pending);
    EXPECT_EQ(log[0].duration_ms, 850u);
    // A second job of the same file starts a new entry; a result closes the newest pending one.
    tessaron::console_receive(log, message("a.jpg", "", true));
    ASSERT_EQ(log.size(), 2u);
    tessaron::console_close_pending(log, "a.jpg", true);
    EXPECT_FALSE(log[1].pending);
    EXPECT_TRUE(log[1].is_error);

    for (int i = 0; i < 299; ++i) tessaron::console_receive(log, message("f" + std::to_string(i), "x", false, 1));
    ASSERT_EQ(log.size(), tessaron::CONSOLE_MAX);
    // The 301st entry pushed the oldest out: the second job's entry is now the first.
    EXPECT_EQ(log.back().file, "f298");
    EXPECT_EQ(log[0].file, "a.jpg");
    EXPECT_TRUE(log[0].is_error);
    EXPECT_EQ(log[1].file, "f0");

    struct {
        uint64_t ms;
        const char* text;
    } durations[] = {{0, "0 ms"}, {850, "850 ms"}, {999, "999 ms"}, {1000, "1.0 s"}, {12345, "12.3 s"}};
    for (const auto& d : durations) EXPECT_EQ(tessaron::ui::console_duration(d.ms), d.text);
    EXPECT_EQ(tessaron::ui::first_line("Ligne une\r\nLigne deux"), "Ligne une");
    EXPECT_EQ(tessaron::ui::first_line(""), "");
}

// Answers are data: a "##" or "%s" in a model's answer is drawn whole, never cut or formatted.
TEST(AiConsole, OutsideTextsDrawnWhole) {
    AiWindow w("http://127.0.0.1:" + std::to_string(closed_port()));
    w.h.app().ai().console_open = true;
    w.h.app().console_log.push_back({1000, "12:00:00", "a##b.jpg", "P", "100% %s ##coupé", false, false});
    w.h.frame();
    EXPECT_TRUE(w.h.drew("a##b.jpg"));
    EXPECT_TRUE(w.h.drew("100% %s ##coupé"));
    EXPECT_TRUE(w.h.drew(" — 1.0 s"));
    EXPECT_EQ(colour_of("✓"), GREEN);
    EXPECT_TRUE(w.h.drew("▶ P"));
}
