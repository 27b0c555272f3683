/*
 * Checks which file names count as photos, how paths are ordered, and what listing a folder
 * returns. The name and order tests call their functions directly, while the listing tests build
 * real files, links and pipes in a temporary folder and compare full paths. The listing combines
 * both rules: it keeps supported names that lead to regular files directly in the folder, in path
 * order. A folder that is missing, unreadable or not a folder must give an empty list.
 */
#include "catalog/photo_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "testkit.h"

using namespace tessaron;
using testkit::TempDir;

// Only the last extension counts, in either case of letters: "e.jpg.xmp" is no photo, and "x.jpg."
// ends in an empty extension. A name that is nothing but ".jpg" has no extension at all.
TEST(SupportedPhoto, ExtensionTable) {
    struct Case {
        const char* name;
        bool photo;
    } cases[] = {
        {"A.JPG", true},      {"b.Jpeg", true},   {"c.CR3", true},      {"x.nef", true},
        {"x.NRW", true},      {"x.arw", true},    {"x.sr2", true},      {"x.SRF", true},
        {"x.raf", true},      {"x.dng", true},    {"x.orf", true},      {"x.rw2", true},
        {"x.pef", true},      {"x.srw", true},    {"x.3FR", true},      {"x.erf", true},
        {"x.iiq", true},      {"x.cr2", true},    {"d.png", false},     {".jpg", false},
        {"e.jpg.xmp", false}, {"noext", false},   {"x.jpg.", false},    {"dir/a.jpeg", true},
        {"a\xff.jpg", false},  // not valid text: no extension
    };
    for (const auto& c : cases) EXPECT_EQ(is_supported_photo(c.name), c.photo) << c.name;
}

TEST(PathOrder, ComponentsComparedByBytes) {
    std::vector<std::string> paths = {"/f/b.jpg", "/f/IMG_9.jpg", "/f/IMG_10.jpg", "/f/B.jpg", "/f/a.jpg",
                                      "/f-x/a.jpg", "/f/\xc3\xa9.jpg"};
    // Byte order puts capitals before small letters, IMG_10 before IMG_9 because '1' < '9', and
    // the two-byte letter last in its folder because 0xC3 is above any ASCII byte.
    std::sort(paths.begin(), paths.end(), [](auto& a, auto& b) { return path_less(a, b); });
    // "/f" < "/f-x" as components, although '/' (0x2F) > '-' (0x2D) as bytes of the whole string.
    const std::vector<std::string> want = {"/f/B.jpg",  "/f/IMG_10.jpg", "/f/IMG_9.jpg", "/f/a.jpg",
                                           "/f/b.jpg", "/f/\xc3\xa9.jpg", "/f-x/a.jpg"};
    EXPECT_EQ(paths, want);
    // std::sort needs an order in which no path comes before itself.
    EXPECT_FALSE(path_less("/f/a.jpg", "/f/a.jpg"));
}

TEST(ListFolder, KeepsOnlyDirectRegularPhotosSorted) {
    TempDir dir;
    for (const char* n : {"b.jpg", "A.JPG", "c.CR3", "d.png", ".jpg", "e.jpg.xmp", "\xff\xfe.jpg"})
        testkit::write_text(dir / n, "x");
    std::filesystem::create_directories(dir / "sub.jpg");  // a folder named like a photo
    testkit::write_text(dir / "sub.jpg" / "inner.jpg", "x");
    std::filesystem::create_directories(dir / "sub2");
    testkit::write_text(dir / "sub2" / "deep.jpg", "x");
    std::filesystem::create_symlink(dir / "b.jpg", dir / "link.jpg");           // symlink to a photo
    // Following this link never reaches a file, so asking for its type fails. That must cost this
    // one entry and not the whole listing.
    std::filesystem::create_symlink(dir / "loop.jpg", dir / "loop.jpg");        // a symlink loop
    std::filesystem::create_directory_symlink(dir.path(), dir / "back.jpeg");   // a link to a folder
    // Named like photos, but opening them would block (FIFO) or never end (device).
    ASSERT_EQ(::mkfifo((dir / "fifo.jpg").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.CR2");
    std::filesystem::create_symlink(dir / "fifo.jpg", dir / "to-fifo.jpg");

    const std::string base = dir.path().string() + "/";
    // The link to b.jpg is listed under its own path, beside b.jpg itself.
    const std::vector<std::string> want = {base + "A.JPG", base + "b.jpg", base + "c.CR3", base + "link.jpg"};
    EXPECT_EQ(list_folder_photos(dir.path()), want);
}

TEST(ListFolder, OnlySubfoldersGivesEmptyList) {
    TempDir dir;
    std::filesystem::create_directories(dir / "one");
    testkit::write_text(dir / "one" / "a.jpg", "x");
    EXPECT_TRUE(list_folder_photos(dir.path()).empty());
}

TEST(ListFolder, MissingOrUnreadableFolderGivesEmptyList) {
    TempDir dir;
    EXPECT_TRUE(list_folder_photos(dir / "missing").empty());
    // Permission bits do not stop root, so the rest could not fail as intended. The missing folder
    // has been checked by then.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any folder";
    testkit::write_text(dir / "a.jpg", "x");
    ::chmod(dir.path().c_str(), 0);
    // EXPECT rather than ASSERT, so that the folder gets its permissions back even when this check
    // fails.
    EXPECT_TRUE(list_folder_photos(dir.path()).empty());
    ::chmod(dir.path().c_str(), 0700);
}

// The path has a supported photo name, but it is given as the folder to list.
TEST(ListFolder, PathThatIsAFileGivesEmptyList) {
    TempDir dir;
    testkit::write_text(dir / "a.jpg", "x");
    EXPECT_TRUE(list_folder_photos(dir / "a.jpg").empty());
}
