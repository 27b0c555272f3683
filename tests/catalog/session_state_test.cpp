// The session file: what it keeps, and what it does with files it cannot take.
#include "catalog/session_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testkit.h"

using namespace tessaron;

namespace {

// Sets values in each part of the state, with two folders whose filters differ, so that a field
// lost or mixed up between folders shows in the round trip. The order of the two
// note_folder_filters calls matters: "/photos/Séance 2" is noted last and must therefore be first
// in the list.
SessionState full_session() {
    SessionState s;
    s.last_folder = "/photos/Séance 2";
    FilterSettings a;
    a.search = "Lyon ☀";
    a.min_rating_on = true;
    a.min_rating = 3;
    a.label_filter_on = true;
    a.label_filter = 4;
    a.reject_mode = RejectMode::OnlyRejected;
    a.tagged_only = true;
    FilterSettings b;
    b.reject_mode = RejectMode::HideRejected;
    note_folder_filters(s, "/photos/b", b);
    note_folder_filters(s, "/photos/Séance 2", a);
    s.sort = SortOrder::Date;
    s.group_bursts = true;
    s.collapsed_sections = {{"histogram", true}, {"iptc", false}};
    // The negative x checks that a window placed left of the origin is kept and not taken for a
    // bad value.
    s.window = WindowPlace{-40, 20, 1600, 1000};
    s.thumb_size = 260.0f;
    return s;
}

}  // namespace

TEST(SessionState, RoundTripKeepsEveryField) {
    testkit::TempDir dir;
    const auto file = dir / "state" / "tessaron" / "session.json";
    const SessionState s = full_session();
    ASSERT_TRUE(save_session_file(file, s).ok()) << "the folder is created";
    const SessionRead back = load_session_file(file);
    // A refused file also gives a state, the default one, so the empty problem text shows that the
    // file was really taken.
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(back.state, s);
    ASSERT_NE(filters_of_folder(back.state, "/photos/Séance 2"), nullptr);
    EXPECT_EQ(filters_of_folder(back.state, "/photos/Séance 2")->search, "Lyon ☀");
    EXPECT_EQ(back.state.folder_filters.front().first, "/photos/Séance 2") << "most recently used first";
    EXPECT_EQ(filters_of_folder(back.state, "/elsewhere"), nullptr);
}

// A missing file and an empty one both give the defaults, but only the empty one is reported. One
// bad value refuses the whole file: the version 2 row has a valid sort, and yet the state must
// equal SessionState{}.
TEST(SessionState, FilesItCannotTakeGiveTheDefaultsAndSayWhy) {
    struct Case {
        const char* what;
        std::optional<std::string> content;  // none: no file at all
        bool problem;
    };
    const std::vector<Case> cases = {
        {"no file: the first run", std::nullopt, false},
        {"empty file", "", true},
        {"not JSON", "sort=date\n", true},
        {"cut short", R"({"version": 1, "sort": "da)", true},
        {"not an object", "[1, 2]", true},
        {"no version", R"({"sort": "date"})", true},
        {"a newer program's", R"({"version": 2, "sort": "date", "thumb_size": 300})", true},
        {"version as text", R"({"version": "1", "sort": "date"})", true},
        {"unknown sort", R"({"version": 1, "sort": "colour"})", true},
        {"wrong type", R"({"version": 1, "group_bursts": "yes"})", true},
        {"stars out of range", R"({"version": 1, "folders": [{"path": "/p", "filters": {"min_rating": 9}}]})", true},
        {"unknown reject mode", R"({"version": 1, "folders": [{"path": "/p", "filters": {"reject": "maybe"}}]})", true},
        {"folder without path", R"({"version": 1, "folders": [{"filters": {}}]})", true},
        {"window of no size", R"({"version": 1, "window": {"x": 0, "y": 0, "width": 0, "height": 900}})", true},
        {"thumbnail size not finite", R"({"version": 1, "thumb_size": -1})", true},
        {"a field it does not know", R"({"version": 1, "sort": "rating", "future": [1]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        const auto file = dir / "session.json";
        // Without content no file is created, which is different from creating an empty one.
        if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
        const SessionRead r = load_session_file(file);
        EXPECT_EQ(!r.problem.empty(), c.problem) << r.problem;
        // The row with the unknown field is not compared with the defaults, since its sort is
        // taken. The check after the loop covers that value.
        if (c.problem) {
            EXPECT_EQ(r.state, SessionState{}) << "nothing of a file it cannot take is used";
        }
    }
    // The known fields of a file holding one it does not know are read.
    EXPECT_EQ(parse_session(R"({"version": 1, "sort": "rating", "future": [1]})").state.sort, SortOrder::Rating);
}

TEST(SessionState, FoldersAreKeptMostRecentFirstWithinTheBound) {
    SessionState s;
    FilterSettings f;
    // Five folders more than the bound are noted, so /f0 to /f4 must go. Looking up /f4, the
    // newest of these, shows that the cut is in the right place.
    for (size_t i = 0; i < SESSION_FOLDERS_MAX + 5; ++i) {
        f.search = std::to_string(i);
        note_folder_filters(s, "/f" + std::to_string(i), f);
    }
    ASSERT_EQ(s.folder_filters.size(), SESSION_FOLDERS_MAX);
    EXPECT_EQ(s.folder_filters.front().first, "/f" + std::to_string(SESSION_FOLDERS_MAX + 4));
    EXPECT_EQ(filters_of_folder(s, "/f4"), nullptr) << "the least recently used went first";
    // Going back to a folder brings it first with its new filters, once.
    f.search = "again";
    // The old entry is replaced, not joined by a second one, so the count for this path is one and
    // the list keeps its length.
    note_folder_filters(s, "/f50", f);
    EXPECT_EQ(s.folder_filters.front().first, "/f50");
    EXPECT_EQ(s.folder_filters.front().second.search, "again");
    EXPECT_EQ(std::count_if(s.folder_filters.begin(), s.folder_filters.end(), [](const auto& e) { return e.first == "/f50"; }), 1);
    EXPECT_EQ(s.folder_filters.size(), SESSION_FOLDERS_MAX);
}

// The byte 0xFF never occurs in valid UTF-8, which JSON text has to be. Leaving the path out loses
// one folder's filters, while a replaced byte would name another folder. The other folder must
// come through, and no problem is reported.
TEST(SessionState, PathsThatAreNotUtf8AreLeftOutRatherThanMangled) {
    SessionState s;
    s.last_folder = "/photos/\xff";
    note_folder_filters(s, "/photos/\xff", FilterSettings{});
    note_folder_filters(s, "/photos/ok", FilterSettings{});
    const SessionRead back = parse_session(format_session(s));
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(back.state.last_folder, std::nullopt);
    ASSERT_EQ(back.state.folder_filters.size(), 1u);
    EXPECT_EQ(back.state.folder_filters[0].first, "/photos/ok");
}
