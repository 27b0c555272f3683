// The local AI in the window, against the fake Ollama server: the "IA LOCALE" section for each
// server state, the photo menu's AI lines, the pull button, the "Console IA" log and window, and
// results reaching (or, after a folder change, not reaching) the photos' records.
#include <gtest/gtest.h>

// GCC 12 warns wrongly about "literal" + std::string at -O2 (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "app/ui/draw.h"
#include "common/path_names.h"
#include "decoder/jpeg_codec.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/windows/windows.h"
#include "fake_ollama.h"
#include "harness.h"
#include "local_ai_test_access.h"
#include "photo_app_test_access.h"
#include "testkit.h"
#include "xmp/xmp_catalog.h"
#include "xmp/xmp_dom.h"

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

// The size of the JPEG a Base64 text holds; 0 × 0 when it is not one.
std::pair<uint32_t, uint32_t> jpeg_size(const std::string& b64) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : b64) {
        if (c == '=') break;
        buffer = buffer << 6 | static_cast<uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    const auto picture = tessaron::decoder::decode_jpeg_memory(bytes);
    if (!picture) return {0, 0};
    return {picture->image.width, picture->image.height};
}

ImU32 colour_of(const std::string& text) {
    const auto* p = tessaron::ui::text_log().find(text);
    return p ? p->color : 0;
}

// A window with photos whose previews decode to a plain picture, pointed at `server`.
// Photos named in `undecodable` decode neither as preview nor as thumbnail.
struct AiWindow {
    explicit AiWindow(const std::string& base, std::vector<std::string> names = {"IMG_0001.JPG", "IMG_0002.JPG"},
                      std::set<std::string> undecodable = {})
        : h([undecodable](AppServices& s) {
              const auto decode = [undecodable](const std::string& path) -> Result<RgbaImage> {
                  if (undecodable.count(std::string(tessaron::file_name_of(path)))) return make_error("not a JPEG file");
                  return picture(1200, 800);
              };
              s.load_preview = decode;
              s.load_thumbnail = decode;
              s.read_exif = [](const std::string&) { return ExifSummary{}; };
          }) {
        h.app().ai().set_endpoint(endpoint_for(base));
        photos = h.set_photos(names);
    }
    bool active() {
        return h.run_until([&] { return h.app().ai().status() == ai::AiStatus::Active && h.app().ai().worker_started(); });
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
            ASSERT_TRUE(w.h.run_until([&] { return w.h.app().ai().status() == c.status; }));
            if (c.controls) w.h.run_until([&] { return !w.h.app().ai().models().empty(); });
            w.h.frame();
        }
        EXPECT_EQ(w.h.app().ai().status(), c.status);
        EXPECT_TRUE(w.h.drew(c.status_text));
        EXPECT_TRUE(w.h.drew("↺"));
        EXPECT_EQ(w.h.drew("Télécharger Ollama"), !c.controls);
        EXPECT_EQ(w.h.drew("Modèle"), c.controls);
        EXPECT_EQ(w.h.drew("Console IA"), c.controls);
        EXPECT_EQ(w.h.drew("768 px"), c.controls);
        if (c.controls) {
            // The first vision model in server order is chosen, and shown on the menu's face.
            EXPECT_EQ(w.h.app().ai().selected_model(), "llava:7b");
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
    w.h.app().ai().set_url_opener([&](const std::string& url) { opened.push_back(url); });
    ASSERT_TRUE(w.h.run_until([&] { return w.h.app().ai().status() == ai::AiStatus::Inactive; }));
    w.h.frame();
    w.h.click(centre_of("Télécharger Ollama"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://ollama.com/", 0), 0u);

    w.h.click(centre_of("↺"));
    // Back to checking at once, and probed again in the next frames, whatever the schedule said.
    EXPECT_EQ(w.h.app().ai().status(), ai::AiStatus::Checking);
    EXPECT_TRUE(w.h.run_until([&] { return w.h.app().ai().status() == ai::AiStatus::Inactive; }));
}

// The section's controls change the local AI only through its operations: the model and the
// resolution chosen in their menus are what the next request carries, and the "Console IA"
// switch opens and closes the one window the console has.
TEST(AiSection, ControlsChooseModelResolutionAndConsole) {
    FakeOllama server;
    server.on("/api/tags", tags_reply(nlohmann::json::array({model_entry("llava:7b", int64_t{4683087332}),
                                                             model_entry("bakllava:7b", int64_t{4} << 30)})));
    server.on("/api/chat", chat_reply({"Un chat."}));
    AiWindow w(server.base());
    ASSERT_TRUE(w.active());
    ASSERT_TRUE(w.h.run_until([&] { return w.h.app().ai().models().size() == 2; }));
    w.h.frame();
    EXPECT_EQ(w.h.app().ai().selected_model(), "llava:7b");

    // The model's menu lists both vision models; the second is chosen and shown on its face.
    w.h.click(centre_of("llava:7b"));
    w.h.frame();  // the menu takes its place once it has been measured
    ASSERT_TRUE(w.h.drew("bakllava:7b (4.0 Go)"));
    w.h.click(centre_of("bakllava:7b (4.0 Go)"));
    w.h.frame();
    EXPECT_EQ(w.h.app().ai().selected_model(), "bakllava:7b");
    EXPECT_TRUE(w.h.drew("bakllava:7b"));

    w.h.click(centre_of("768 px"));
    w.h.frame();
    ASSERT_TRUE(w.h.drew("1024 px (qualité)"));
    w.h.click(centre_of("1024 px (qualité)"));
    w.h.frame();
    EXPECT_EQ(w.h.app().ai().resolution(), 1024u);
    EXPECT_TRUE(w.h.drew("1024 px (qualité)"));

    // The switch opens the window, and closes it again.
    EXPECT_FALSE(w.h.app().ai().console_open());
    EXPECT_FALSE(w.h.drew("Effacer"));
    w.h.click(centre_of("Console IA"));
    w.h.frame();
    EXPECT_TRUE(w.h.app().ai().console_open());
    EXPECT_TRUE(w.h.drew("Effacer"));
    EXPECT_TRUE(w.h.drew("✓ Idle"));
    w.h.click(centre_of(std::string(tessaron::txt::AI_CONSOLE_BUTTON)));
    w.h.frame();
    EXPECT_FALSE(w.h.app().ai().console_open());
    EXPECT_FALSE(w.h.drew("Effacer"));

    // The next request carries both choices.
    w.h.app().ai().analyse_photo(w.photos[0], ai::AnalysisKind::Describe);
    EXPECT_TRUE(w.h.app().ai().console_open()) << "a request opens the console";
    ASSERT_TRUE(w.h.run_until([&] { return server.count("/api/chat") == 1 && w.h.app().ai().pending_jobs() == 0; }));
    std::optional<nlohmann::json> body;
    for (const auto& r : server.requests())
        if (r.path == "/api/chat") body = nlohmann::json::parse(r.body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["model"], "bakllava:7b");
    // The 1200 × 800 preview, sent at 1024 px.
    EXPECT_EQ(jpeg_size((*body)["messages"][0]["images"][0]), (std::pair<uint32_t, uint32_t>{1024, 682}));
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
        w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
        w.h.app().ai().set_endpoint(endpoint_for("http://127.0.0.1:" + std::to_string(closed_port())));
        w.h.app().ai().choose_model("llava:7b");
        ASSERT_TRUE(w.h.run_until([&] { return w.h.app().ai().status() == ai::AiStatus::Inactive; }));
        w.h.click(card_of("IMG_0001.JPG"), true);
        EXPECT_TRUE(w.h.drew("Ollama non disponible"));
        for (const auto& a : actions) EXPECT_FALSE(w.h.drew(a)) << a;
    }
    {
        SCOPED_TRACE("active with a model");
        AiWindow w(server.base());
        ASSERT_TRUE(w.active());
        w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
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
    w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
    w.h.app().select(0);
    w.h.click(card_of("IMG_0001.JPG"), true);
    w.h.click(centre_of("✏ Décrire la photo"));
    EXPECT_TRUE(w.h.app().ai().console_open());
    const std::string& photo = w.photos[0];
    ASSERT_TRUE(w.h.run_until([&] {
        auto it = w.h.app().edits().metas.find(photo);
        return it != w.h.app().edits().metas.end() && it->second.ai_description;
    }));
    EXPECT_EQ(*w.h.app().edits().metas.at(photo).ai_description, "Un chat sur un toit.");
    w.h.run_until([&] { return w.h.app().ai().pending_jobs() == 0; });
    w.h.frame();
    // The inspector shows it; the console has one entry, done.
    EXPECT_TRUE(w.h.drew("Description IA"));
    EXPECT_TRUE(w.h.drew("Un chat sur un toit."));
    ASSERT_EQ(w.h.app().ai().console_log().size(), 1u);
    const ConsoleEntry& done = w.h.app().ai().console_log()[0];
    EXPECT_FALSE(done.pending);
    EXPECT_FALSE(done.is_error);
    EXPECT_TRUE(done.duration_ms.has_value());
    EXPECT_EQ(done.file, "IMG_0001.JPG");
    EXPECT_TRUE(w.h.drew("✓"));
    EXPECT_TRUE(w.h.drew("✓ Idle"));

    // The second request fails: its own entry, "✗", the error in red; the description stays.
    w.h.app().ai().analyse_photo(photo, ai::AnalysisKind::Describe);
    ASSERT_TRUE(w.h.run_until([&] {
        const auto& log = w.h.app().ai().console_log();
        return log.size() == 2 && !log[1].pending;
    }));
    w.h.frame();
    const ConsoleEntry& failed = w.h.app().ai().console_log()[1];
    EXPECT_TRUE(failed.is_error);
    EXPECT_NE(failed.response.find("not found"), std::string::npos) << failed.response;
    EXPECT_TRUE(w.h.drew("✗"));
    EXPECT_EQ(colour_of("✗"), RED);
    EXPECT_EQ(colour_of(failed.response), RED);
    EXPECT_EQ(*w.h.app().edits().metas.at(photo).ai_description, "Un chat sur un toit.");

    // "Effacer" empties the log.
    w.h.click(centre_of("Effacer"));
    EXPECT_TRUE(w.h.app().ai().console_log().empty());
}

// A result that arrives after another folder was opened changes nothing there, not even the
// photo of the same name, and its console entry says "dossier fermé", never "✓".
TEST(AiResults, ResultAfterFolderSwitchChangesNothing) {
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    Reply slow = chat_reply({"{\"artistique\":4,\"technique\":5,\"global\":5,\"commentaire\":\"net\"}"});
    slow.delay_before_reply = Ms(400);
    server.on("/api/chat", slow);
    AiWindow w(server.base());
    ASSERT_TRUE(w.active());
    w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
    w.h.app().ai().set_console_open(true);
    w.h.app().ai().analyse_photo(w.photos[0], ai::AnalysisKind::Rate);
    ASSERT_TRUE(w.h.run_until([&] { return server.count("/api/chat") == 1; }));
    const auto other = w.h.set_photos({"IMG_0001.JPG", "IMG_0002.JPG"}, "/other");
    // Every frame until the result is in: the entry never reads as a success.
    bool said_done = false;
    ASSERT_TRUE(w.h.run_until([&] {
        said_done = said_done || w.h.drew("✓");
        return w.h.app().ai().pending_jobs() == 0;
    }));
    for (int i = 0; i < 3; ++i) {
        w.h.frame();
        said_done = said_done || w.h.drew("✓");
    }
    EXPECT_FALSE(said_done);
    EXPECT_TRUE(w.h.app().edits().metas.empty());
    // The console still tells what happened.
    ASSERT_EQ(w.h.app().ai().console_log().size(), 1u);
    EXPECT_FALSE(w.h.app().ai().console_log()[0].pending);
    EXPECT_FALSE(w.h.app().ai().console_log()[0].is_error);
    EXPECT_TRUE(w.h.app().ai().console_log()[0].folder_left);
    EXPECT_TRUE(w.h.drew("dossier fermé"));

    // A result for the folder now open ends as usual.
    w.h.app().ai().analyse_photo(other[1], ai::AnalysisKind::Rate);
    ASSERT_TRUE(w.h.run_until([&] {
        const auto& log = w.h.app().ai().console_log();
        return log.size() == 2 && !log[1].pending;
    }));
    ASSERT_TRUE(w.h.run_until([&] { return w.h.app().edits().metas.count(other[1]) > 0; }));
    w.h.frame();
    EXPECT_FALSE(w.h.app().ai().console_log()[1].folder_left);
    EXPECT_TRUE(w.h.drew("✓"));
}

// In a folder that is saved, a description is saved through the application's one sidecar
// writer as any other decision: the folder sidecar keeps it, and the XMP sidecar, regenerated
// from the records by the pass, stays whole with what it said before (its description is the
// IPTC caption only, so the writer's at-once update of it does not last past the pass; the
// descriptions handed over for that update are checked in tests/ai/worker_test.cpp).
TEST(AiResults, DescriptionIsSavedThroughTheWriter) {
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", chat_reply({"  Une <plage> ", "& la mer. "}));
    testkit::TempDir dir;
    const std::string photo = (dir / "IMG_0001.JPG").string();
    testkit::write_text(photo, "not read: the previews are decoded by the test's services");
    AiWindow w(server.base());
    PhotoAppTestAccess::show_photos(w.h.app(), {photo}, {}, dir.path().string(), /*saves=*/true);
    w.h.edit_record(photo, [](ImageMeta& m) { m.stars = 2; });
    ASSERT_TRUE(w.h.app().flush_sidecars());
    const std::filesystem::path sidecar = xmp_sidecar_path(photo);
    ASSERT_TRUE(std::filesystem::exists(sidecar));

    ASSERT_TRUE(w.active());
    w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
    w.h.app().ai().analyse_photo(photo, ai::AnalysisKind::Describe);
    ASSERT_TRUE(w.h.run_until([&] {
        const auto it = w.h.app().edits().metas.find(photo);
        return it != w.h.app().edits().metas.end() && it->second.ai_description;
    }));
    EXPECT_EQ(*w.h.app().edits().metas.at(photo).ai_description, "Une <plage> & la mer.");
    EXPECT_EQ(w.h.app().edits().metas.at(photo).stars, 2);
    w.h.frame();
    ASSERT_TRUE(w.h.app().flush_sidecars());

    const std::string folder_sidecar = testkit::read_text(dir / ".tessaron.json");
    EXPECT_NE(folder_sidecar.find("Une <plage> & la mer."), std::string::npos) << folder_sidecar;
    const std::string text = testkit::read_text(sidecar);
    const XmpReading reading = read_xmp_document(text);
    ASSERT_NE(reading.kind, XmpDocumentKind::unusable) << text;
    ASSERT_TRUE(reading.properties);
    EXPECT_EQ(reading.properties->rating, "2");
    EXPECT_TRUE(reading.properties->description.empty()) << text;
}

// While a request waits for the model (up to minutes), the loop draws no frames of its own: the
// worker's messages wake it, and the frame asks for the next one a second later at the soonest.
TEST(AiResults, APendingRequestAsksForNoImmediateFrames) {
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", endless_chat_reply(/*silent=*/true));
    AiWindow w(server.base());
    ASSERT_TRUE(w.active());
    w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
    w.h.app().ai().set_console_open(true);
    w.h.app().ai().analyse_photo(w.photos[0], ai::AnalysisKind::Describe);
    ASSERT_TRUE(w.h.run_until([&] { return server.count("/api/chat") == 1; }));
    for (int i = 0; i < 5; ++i) w.h.frame();
    ASSERT_EQ(w.h.app().ai().pending_jobs(), 1u);
    const Repaint r = w.h.frame();
    EXPECT_TRUE(w.h.drew("⏳"));
    ASSERT_EQ(r.kind, Repaint::Kind::Within);
    EXPECT_GE(r.within, std::chrono::milliseconds(1000));
    w.h.app().on_exit();
}

// Frames keep coming and return while the model never answers; closing leaves at once.
TEST(AiResults, FramesRunWhileTheWorkerHangs) {
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", endless_chat_reply(/*silent=*/true));
    AiWindow w(server.base());
    ASSERT_TRUE(w.active());
    w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
    w.h.app().ai().analyse_photo(w.photos[0], ai::AnalysisKind::All);
    ASSERT_TRUE(w.h.run_until([&] { return server.count("/api/chat") == 1; }));
    for (int i = 0; i < 50; ++i) w.h.frame();
    EXPECT_EQ(w.h.app().ai().pending_jobs(), 1u);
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
    w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
    w.h.frame();
    const ImVec2 at = centre_of("⬇ Pull");
    w.h.click(at);
    w.h.click(at);
    ASSERT_TRUE(w.h.app().ai().pull().pull_model_name.has_value());
    EXPECT_TRUE(w.h.drew("Pull llava:7b: " + w.h.app().ai().pull().pull_status));
    ASSERT_TRUE(w.h.run_until([&] { return !w.h.app().ai().pull().pull_model_name; }));
    EXPECT_EQ(server.count("/api/pull"), 1u);
    EXPECT_EQ(w.h.app().ai().pull().pull_status, "Terminé ✓");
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
    w.h.app().ai().set_console_open(true);
    tessaron::LocalAiTestAccess::console_log(w.h.app().ai()).push_back({1000, "12:00:00", "a##b.jpg", "P", "100% %s ##coupé", false, false});
    w.h.frame();
    EXPECT_TRUE(w.h.drew("a##b.jpg"));
    EXPECT_TRUE(w.h.drew("100% %s ##coupé"));
    EXPECT_TRUE(w.h.drew(" — 1.0 s"));
    EXPECT_EQ(colour_of("✓"), GREEN);
    EXPECT_TRUE(w.h.drew("▶ P"));
}

// The best pick from the photo menu, on a burst: the model's choice becomes the photos' marks
// (the chosen one kept, the other photos sent or considered rejected, the ones past the tenth
// untouched), and the console entry ends "✓"; an answer naming no photo sent, or a burst of which
// nothing decodes, rejects nothing and ends its entry "✗" in red.
TEST(AiBestPick, MenuActionReachesMarksAndConsole) {
    struct Case {
        const char* what;
        size_t photos;
        std::set<std::string> undecodable;
        std::string answer;
        size_t images_sent;
        std::optional<size_t> best;  // none: an error
        std::string console_file;    // the entry of the request (or of the encoding)
        std::string error;
    } cases[] = {
        {"fourteen photos", 14, {}, R"({"meilleure": 3, "note": 4, "raison": "La plus nette"})", 10, 2,
         "Rafale (10 photos)", ""},
        {"second photo undecodable", 5, {"IMG_0002.JPG"}, R"({"meilleure": 2, "note": 3, "raison": "r"})", 4, 2,
         "Rafale (4 photos)", ""},
        {"a number past the photos sent", 5, {}, R"({"meilleure": 12, "note": 4, "raison": "r"})", 5, std::nullopt,
         "Rafale (5 photos)", R"(Réponse invalide: {"meilleure": 12, "note": 4, "raison": "r"})"},
        {"nothing decodable", 3, {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}, "{}", 0, std::nullopt,
         "Rafale (3 photos)", "Aucune image encodée"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeOllama server;
        server.on("/api/tags", vision_tags());
        server.on("/api/chat", chat_reply({c.answer}));
        std::vector<std::string> names;
        for (size_t i = 1; i <= c.photos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04zu.JPG", i);
            names.push_back(name);
        }
        AiWindow w(server.base(), names, c.undecodable);
        // One burst: a frame every 200 ms.
        for (size_t i = 0; i < c.photos; ++i) {
            ExifSummary taken;
            taken.capture_ms = int64_t{1'717'236'000'000} + static_cast<int64_t>(i) * 200;
            PhotoAppTestAccess::store_exif_summary(w.h.app(), w.photos[i], taken);
        }
        PhotoAppTestAccess::recompute_bursts(w.h.app());
        // A photo past the tenth keeps what it had.
        if (c.photos > 10) w.h.edit_record(w.photos[12], [](ImageMeta& m) { m.tagged = true; });
        ASSERT_TRUE(w.active());
        w.h.run_until([&] { return !w.h.app().ai().selected_model().empty(); });
        w.h.click(card_of("IMG_0001.JPG"), true);
        w.h.click(centre_of(TESSARON_EMOJI_TROPHY " IA: choisir la meilleure de la rafale"));
        EXPECT_TRUE(w.h.app().ai().console_open());
        ASSERT_TRUE(w.h.run_until([&] {
            const auto& log = w.h.app().ai().console_log();
            return w.h.app().ai().pending_jobs() == 0 && !log.empty() && !log.back().pending;
        }));
        w.h.frame();

        size_t sent = 0;
        for (const auto& r : server.requests())
            if (r.path == "/api/chat") sent = nlohmann::json::parse(r.body)["messages"][0]["images"].size();
        EXPECT_EQ(sent, c.images_sent);
        EXPECT_EQ(server.count("/api/chat"), c.images_sent ? 1u : 0u);

        const auto& metas = w.h.app().edits().metas;
        const auto rejected = [&](size_t i) {
            const auto it = metas.find(w.photos[i]);
            return it != metas.end() && it->second.reject;
        };
        for (size_t i = 0; i < c.photos; ++i) {
            const bool want = c.best && i < 10 && i != *c.best;
            EXPECT_EQ(rejected(i), want) << w.photos[i];
        }
        if (c.best) {
            const auto it = metas.find(w.photos[*c.best]);
            ASSERT_NE(it, metas.end());
            EXPECT_TRUE(it->second.ai_rating_comment.has_value());
        }
        if (c.photos > 10) {
            EXPECT_TRUE(metas.at(w.photos[12]).tagged);
        }

        const ConsoleEntry& entry = w.h.app().ai().console_log().back();
        EXPECT_EQ(entry.file, c.console_file);
        EXPECT_FALSE(entry.pending);
        EXPECT_EQ(entry.is_error, !c.best);
        EXPECT_TRUE(entry.duration_ms.has_value());
        for (const ConsoleEntry& e : w.h.app().ai().console_log()) EXPECT_FALSE(e.pending) << e.file;
        if (c.best) {
            EXPECT_EQ(colour_of("✓"), GREEN);
        } else {
            EXPECT_EQ(entry.response, c.error);
            EXPECT_EQ(colour_of("✗"), RED);
            EXPECT_EQ(colour_of(c.error), RED);
        }
    }
}

namespace {

// The rectangle the console's list shows.
ImRect console_list_rect() {
    for (ImGuiWindow* win : ImGui::GetCurrentContext()->Windows)
        if (win->Active && (win->Flags & ImGuiWindowFlags_ChildWindow) && std::string(win->Name).find("ai_console_log") != std::string::npos)
            return win->InnerClipRect;
    ADD_FAILURE() << "no console list";
    return ImRect();
}

// Which entries ("f0", "f1"…) the last frame drew, in order, with their rows' tops.
std::vector<std::pair<int, float>> drawn_entries() {
    std::vector<std::pair<int, float>> out;
    const auto& log = tessaron::ui::text_log();
    for (size_t i = 0; i < log.texts.size(); ++i)
        if (log.texts[i].size() > 1 && log.texts[i][0] == 'f' && std::isdigit(static_cast<unsigned char>(log.texts[i][1])))
            out.emplace_back(std::stoi(log.texts[i].substr(1)), log.placements[i].min.y);
    return out;
}

}  // namespace

// A full console of entries of unequal heights: whatever the scroll, the entries drawn are the
// ones in view, one after the other, filling the list; at the bottom the list follows a growing
// answer, scrolled up it stays where the user put it, and back at the bottom it follows again.
TEST(AiConsole, FullLogDrawsWhatIsInViewAndFollowsTheEnd) {
    AiWindow w("http://127.0.0.1:" + std::to_string(closed_port()));
    w.h.app().ai().set_console_open(true);
    auto& log = tessaron::LocalAiTestAccess::console_log(w.h.app().ai());
    for (int i = 0; i < static_cast<int>(tessaron::CONSOLE_MAX); ++i) {
        std::string response;
        for (int line = 0; line <= i % 5; ++line) response += "ligne " + std::to_string(line) + "\n";
        log.push_back({std::nullopt, "12:00:00", "f" + std::to_string(i), "P", response, false, false});
    }
    log.back().pending = true;
    for (int i = 0; i < 4; ++i) w.h.frame();

    const auto check_view = [&](const char* where) {
        SCOPED_TRACE(where);
        const ImRect list = console_list_rect();
        const auto drawn = drawn_entries();
        ASSERT_FALSE(drawn.empty());
        EXPECT_LT(drawn.size(), 60u) << "only what is in view is drawn";
        for (size_t i = 1; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].first, drawn[i - 1].first + 1);
            EXPECT_GT(drawn[i].second, drawn[i - 1].second);
        }
        // No entry is missing at either end: the one before the first drawn would end above the
        // list, the one after the last would start below it.
        EXPECT_LE(drawn.front().second, list.Min.y + 1);
        if (drawn.back().first + 1 < static_cast<int>(log.size())) {
            EXPECT_GE(drawn.back().second, list.Max.y - 200);
        }
        EXPECT_LE(drawn.back().second, list.Max.y);
    };
    const auto cursor_in_view = [&] {
        const auto* cursor = tessaron::ui::text_log().find("▌");
        const ImRect list = console_list_rect();
        return cursor && cursor->min.y >= list.Min.y && cursor->max.y <= list.Max.y + 1;
    };

    check_view("at the bottom");
    EXPECT_EQ(drawn_entries().back().first, 299);
    EXPECT_TRUE(cursor_in_view());
    const auto grow = [&](int lines) {
        std::string more = log.back().response;
        for (int i = 0; i < lines; ++i) more += "suite " + std::to_string(i) + "\n";
        ai::ConsoleMessage m;
        m.file = "f299";
        m.response = more;
        m.pending = true;
        tessaron::console_receive(log, m);
        for (int i = 0; i < 3; ++i) w.h.frame();
    };
    grow(40);
    EXPECT_TRUE(cursor_in_view()) << "follows the end";

    const ImRect list = console_list_rect();
    const ImVec2 middle((list.Min.x + list.Max.x) / 2, (list.Min.y + list.Max.y) / 2);
    for (int i = 0; i < 30; ++i) w.h.wheel(middle, 5);
    w.h.frame();
    check_view("scrolled up");
    const auto before = drawn_entries();
    EXPECT_LT(before.back().first, 299);
    grow(40);
    EXPECT_FALSE(cursor_in_view()) << "scrolled up: stays";
    EXPECT_EQ(drawn_entries(), before);

    for (int i = 0; i < 200; ++i) w.h.wheel(middle, -5);
    w.h.frame();
    EXPECT_TRUE(cursor_in_view());
    grow(40);
    EXPECT_TRUE(cursor_in_view()) << "back at the bottom: follows again";
    check_view("back at the bottom");
}

// An answer that streams in a byte at a time, a frame after each, breaks into the same lines as
// each of its beginnings laid out at once: spaces arriving where a line wraps, runs of spaces,
// line feeds and words longer than a line included.
TEST(AiConsole, StreamedAnswerWrapsLikeTheWholeAnswer) {
    std::string answer;
    for (int i = 0; i < 40; ++i) {
        answer += std::string(static_cast<size_t>(1 + i % 9), static_cast<char>('a' + i % 26));
        answer += i % 7 == 0 ? "   " : " ";
        if (i % 13 == 12) answer += "\n";
    }
    for (size_t n = 100; n < 130; n += 3) answer += std::string(n, 'x') + "   ";
    answer += "fin é à ô.";
    AiWindow w("http://127.0.0.1:" + std::to_string(closed_port()));
    w.h.app().ai().set_console_open(true);
    auto& log = tessaron::LocalAiTestAccess::console_log(w.h.app().ai());
    log.push_back({std::nullopt, "12:00:00", "whole.jpg", "P", "", false, false});
    for (size_t n = 0; n <= answer.size(); ++n) {
        ai::ConsoleMessage m;
        m.file = "streamed.jpg";
        m.response = answer.substr(0, n);
        m.pending = true;
        tessaron::console_receive(log, m);
        log[0].response = m.response;
        log[0].layout = {};
        w.h.frame();
        const auto& whole = log[0].layout.response.lines;
        const auto& streamed = log[1].layout.response.lines;
        ASSERT_EQ(streamed.size(), whole.size()) << n;
        for (size_t i = 0; i < whole.size(); ++i) {
            ASSERT_EQ(streamed[i].start, whole[i].start) << n << " line " << i;
            ASSERT_EQ(streamed[i].stop, whole[i].stop) << n << " line " << i;
        }
    }
    EXPECT_GT(log[0].layout.response.lines.size(), 10u) << "the answer takes many lines";
    EXPECT_EQ(log[1].layout.response.bytes, answer.size());
}
