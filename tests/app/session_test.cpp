// The session kept across runs: a PhotoApp is made, used and closed through its exit step, and
// the next one, made on the same session file, comes back to the same folder, filters and layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalog/session_state.h"
#include "harness.h"
#include "testkit.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

struct Shoot {
    testkit::TempDir tmp;
    fs::path session = tmp / "state" / "tessaron" / "session.json";
    fs::path a = tmp / "Séance A";
    fs::path b = tmp / "b";

    Shoot() {
        for (const fs::path& folder : {a, b}) {
            fs::create_directories(folder);
            for (const char* name : {"x1.jpg", "x2.jpg", "y1.jpg"}) testkit::write_text(folder / name, "not really a photo");
        }
    }

    // A run of the program on the session file, its jobs run at once.
    std::unique_ptr<Harness> run() {
        auto h = std::make_unique<Harness>(
            [this](AppServices& s) {
                s.session_file = session;
                s.read_exif = [](const std::string&) { return ExifSummary{}; };
            },
            /*inline_jobs=*/true);
        return h;
    }
};

void open(Harness& h, const fs::path& folder) {
    h.app().open_folder(folder.string());
    ASSERT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
    h.frame();
}

std::vector<std::string> visible_names(Harness& h) {
    std::vector<std::string> names;
    for (const auto& p : h.app().nav().visible) names.emplace_back(file_name_of(p));
    return names;
}

}  // namespace

TEST(Session, TheNextRunComesBackToTheSameFolderFiltersAndLayout) {
    Shoot s;
    {
        auto h = s.run();
        h->frame();
        open(*h, s.a);
        h->app().filters.search = "x";
        h->app().filters.reject_mode = RejectMode::HideRejected;
        h->app().filters.sort = SortOrder::Rating;
        h->app().filters.group_bursts = true;
        h->app().view.thumb_size = 280;
        h->app().view.collapsed_sections["histogram"] = true;
        h->app().set_window_place(WindowPlace{30, 40, 1500, 950});
        h->frame();
        EXPECT_EQ(visible_names(*h), (std::vector<std::string>{"x1.jpg", "x2.jpg"}));
        // Another folder, never seen: it starts with the filters as they are, then gets its own.
        open(*h, s.b);
        EXPECT_EQ(h->app().filters.search, "x");
        h->app().filters.search = "y";
        h->frame();
        EXPECT_EQ(visible_names(*h), (std::vector<std::string>{"y1.jpg"}));
        // Back to the first: its own search again, the order and grouping as they are now.
        open(*h, s.a);
        EXPECT_EQ(h->app().filters.search, "x");
        EXPECT_EQ(h->app().filters.reject_mode, RejectMode::HideRejected);
        EXPECT_EQ(visible_names(*h), (std::vector<std::string>{"x1.jpg", "x2.jpg"}));
        EXPECT_TRUE(h->app().on_exit().empty());
    }
    ASSERT_TRUE(fs::exists(s.session));
    {
        auto h = s.run();
        h->app().reopen_last_folder();
        h->frame();
        ASSERT_TRUE(h->run_until([&] { return h->app().folder().path && !h->app().folder().sidecars_loading; }));
        EXPECT_EQ(h->app().folder().path, s.a.string());
        h->frame();
        EXPECT_EQ(h->app().filters.search, "x");
        EXPECT_EQ(h->app().filters.reject_mode, RejectMode::HideRejected);
        EXPECT_EQ(h->app().filters.sort, SortOrder::Rating);
        EXPECT_TRUE(h->app().filters.group_bursts);
        EXPECT_EQ(h->app().view.thumb_size, 280.0f);
        EXPECT_EQ(h->app().view.collapsed_sections["histogram"], true);
        EXPECT_EQ(visible_names(*h), (std::vector<std::string>{"x1.jpg", "x2.jpg"}));
        // The other folder kept its own search too.
        open(*h, s.b);
        EXPECT_EQ(h->app().filters.search, "y");
        h->app().on_exit();
    }
    // The window's place is for the window itself (main reads it before the window opens).
    const SessionRead read = load_session_file(s.session);
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.state.window, (WindowPlace{30, 40, 1500, 950}));
    EXPECT_EQ(read.state.last_folder, s.b.string());
}

TEST(Session, AFolderNamedOrAVanishedFolderIsNotReopened) {
    Shoot s;
    {
        auto h = s.run();
        h->frame();
        open(*h, s.b);
        h->app().on_exit();
    }
    {
        // A folder opened before the session arrives (named on the command line, dropped) wins.
        auto h = s.run();
        h->app().reopen_last_folder();
        open(*h, s.a);
        h->frame();
        EXPECT_EQ(h->app().folder().path, s.a.string());
    }
    fs::remove_all(s.a);
    {
        auto h = s.run();
        h->app().reopen_last_folder();
        h->frame();
        h->frame();
        EXPECT_FALSE(h->app().folder().path) << "the last folder is gone: nothing opens";
    }
}

TEST(Session, AFileItCannotTakeIsSaidAndReplacedNeverFatal) {
    struct Case {
        const char* what;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"damaged", "{\"version\": 1, \"sort\": "},
        {"a newer program's", R"({"version": 7, "thumb_size": 300, "sort": "date"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shoot s;
        fs::create_directories(s.session.parent_path());
        std::ofstream(s.session, std::ios::binary) << c.content;
        testing::internal::CaptureStderr();
        auto h = s.run();
        h->frame();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("session file ignored"), std::string::npos) << said;
        EXPECT_EQ(h->app().view.thumb_size, ViewState::DEFAULT_THUMB_SIZE);
        EXPECT_EQ(h->app().filters.sort, SortOrder::Name);
        // The program goes on, and its own session replaces the file.
        h->app().view.thumb_size = 160;
        h->frame();
        h->app().on_exit();
        const SessionRead read = load_session_file(s.session);
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(read.state.thumb_size, 160.0f);
    }
}
