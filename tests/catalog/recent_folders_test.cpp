// The recent folders list: its order, its bound, and its file.
#include "catalog/recent_folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testkit.h"

using namespace tessaron;
using List = std::vector<std::string>;

TEST(RecentFolders, MostRecentFirstWithoutRepeatsAndBounded) {
    List list;
    // Twelve folders, /f0 to /f11, are noted. With /f11 in front and /f2 at the back ten remain,
    // so /f0 and /f1 were dropped.
    for (int i = 0; i < 12; ++i) note_recent_folder(list, "/f" + std::to_string(i));
    ASSERT_EQ(list.size(), RECENT_FOLDERS_MAX);
    EXPECT_EQ(list.front(), "/f11");
    EXPECT_EQ(list.back(), "/f2");
    // A folder already in the list moves to the front, so the length stays the same and nothing
    // falls off the end.
    note_recent_folder(list, "/f5");
    EXPECT_EQ(list.front(), "/f5");
    EXPECT_EQ(std::count(list.begin(), list.end(), "/f5"), 1);
    EXPECT_EQ(list.size(), RECENT_FOLDERS_MAX);
}

TEST(RecentFolders, FileRoundTripAndDamagedFiles) {
    testkit::TempDir dir;
    const auto file = dir / "state" / "tessaron" / "recent-folders";
    EXPECT_TRUE(load_recent_folders(file).empty()) << "no file yet";
    const List list = {"/photos/Séance 2", "/photos/a b", "/bad\nname", "/photos/\xff"};
    ASSERT_TRUE(save_recent_folders(file, list).ok()) << "the folder is created";
    EXPECT_EQ(load_recent_folders(file), (List{"/photos/Séance 2", "/photos/a b", "/photos/\xff"}))
        << "a path holding a line end is left out, other bytes kept as they are";

    // The carriage return after the first /a is dropped, the second /a is a repeat, and /c counts
    // although no line end follows it.
    std::ofstream(file, std::ios::binary) << "/a\r\n\n/b\n/a\n" << std::string(3, '\n') << "/c";
    EXPECT_EQ(load_recent_folders(file), (List{"/a", "/b", "/c"})) << "blank lines and repeats skipped";
}
