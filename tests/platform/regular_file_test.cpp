// Files that other programs may have replaced by anything are opened only when they are regular
// files, without blocking, and read up to a bound.
#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using Outcome = BoundedRead::Outcome;

// Runs one table of directory entries through read_regular_file with a bound of 100 bytes. A
// missing or too large file is a successful result with its own outcome and no bytes; only an
// entry of the wrong type is an error.
TEST(ReadRegularFile, WhatIsReadWhatIsRefused) {
    testkit::TempDir dir;
    testkit::write_text(dir / "plain.xmp", "hello");
    fs::create_symlink(dir / "plain.xmp", dir / "link.xmp");
    // gone.xmp is never created, so a link to nowhere must give the same answer as a name that
    // does not exist.
    fs::create_symlink(dir / "gone.xmp", dir / "dangling.xmp");
    ASSERT_EQ(::mkfifo((dir / "fifo.xmp").c_str(), 0644), 0);  // open() without O_NONBLOCK waits for ever
    fs::create_symlink("/dev/zero", dir / "zero.xmp");           // a read that never ends
    fs::create_directory(dir / "folder.xmp");
    testkit::write_text(dir / "big.xmp", std::string(101, 'x'));

    // Where ok is false, outcome and bytes are only placeholders: the loop compares the error and
    // moves on.
    struct Case {
        const char* name;
        bool ok;
        Outcome outcome;
        std::string bytes;
    } cases[] = {
        {"plain.xmp", true, Outcome::read, "hello"},
        {"link.xmp", true, Outcome::read, "hello"},
        {"missing.xmp", true, Outcome::missing, ""},
        {"dangling.xmp", true, Outcome::missing, ""},
        {"fifo.xmp", false, {}, ""},
        {"zero.xmp", false, {}, ""},
        {"folder.xmp", false, {}, ""},
        {"big.xmp", true, Outcome::too_large, ""},
    };
    for (const Case& c : cases) {
        // big.xmp holds 101 bytes, one more than this bound; the check after the loop raises the
        // bound to 101 and the same file is read.
        const auto r = read_regular_file((dir / c.name).string(), 100);
        // Stops the test on a mismatch, so r-> below is reached only when there is a value.
        ASSERT_EQ(r.ok(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(r.error(), NOT_A_REGULAR_FILE) << c.name;
            continue;
        }
        EXPECT_EQ(r->outcome, c.outcome) << c.name;
        EXPECT_EQ(r->bytes, c.bytes) << c.name;
    }
    // Exactly at the bound is still read.
    EXPECT_EQ(read_regular_file((dir / "big.xmp").string(), 101)->outcome, Outcome::read);
}

// Sidecars are read through a symbolic link only when it leads inside their folder.
TEST(ReadRegularFile, SidecarLinksAreReadOnlyInsideTheirFolder) {
    testkit::TempDir top;
    const fs::path dir = top / "photos";
    fs::create_directories(dir / "sub");
    testkit::write_text(top / "secret.txt", "outside");
    testkit::write_text(dir / "sub" / "inside.xmp", "inside");
    // A relative target is resolved from the folder that holds the link, so this one reaches
    // top/secret.txt, beside photos.
    fs::create_symlink("../secret.txt", dir / "out.xmp");
    fs::create_symlink("sub/inside.xmp", dir / "in.xmp");
    fs::create_symlink("sub/gone.xmp", dir / "dangling.xmp");
    // Stays inside the folder, so the link rule lets it pass and the file type is what refuses it.
    fs::create_symlink("sub", dir / "folder.xmp");
    fs::create_symlink("in.xmp", dir / "hop.xmp");      // inside, then inside
    // Resolves from photos/sub up to photos, then up to top, and ends at top/secret.txt. A check
    // of the leading "sub/" alone would accept it.
    fs::create_symlink("sub/../../secret.txt", dir / "escape.xmp");  // inside by name only

    struct Case {
        const char* name;
        bool ok;
        std::string error;
        Outcome outcome;
        std::string bytes;
    } cases[] = {
        {"out.xmp", false, LINK_LEADS_OUTSIDE, {}, ""},
        {"escape.xmp", false, LINK_LEADS_OUTSIDE, {}, ""},
        {"in.xmp", true, "", Outcome::read, "inside"},
        {"hop.xmp", true, "", Outcome::read, "inside"},
        {"dangling.xmp", true, "", Outcome::missing, ""},
        {"folder.xmp", false, NOT_A_REGULAR_FILE, {}, ""},
    };
    for (const Case& c : cases) {
        const auto r = read_regular_file((dir / c.name).string(), 100, LinkRule::inside_folder);
        ASSERT_EQ(r.ok(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(r.error(), c.error) << c.name;
            continue;
        }
        // Holds for dangling.xmp too: linked tells that the name is a symbolic link, even when its
        // target is missing.
        EXPECT_TRUE(r->linked) << c.name;
        EXPECT_EQ(r->outcome, c.outcome) << c.name;
        EXPECT_EQ(r->bytes, c.bytes) << c.name;
    }
    // Links are followed anywhere only when asked.
    EXPECT_EQ(read_regular_file((dir / "out.xmp").string(), 100)->bytes, "outside");
}

// A stamp must be compared for equality, not for being newer: a file moved into place keeps its
// own, possibly older, time.
TEST(FileStamp, ChangesWhenTheFileIsReplacedEvenWithAnOlderTime) {
    testkit::TempDir dir;
    const std::string path = (dir / "a.jpg").string();
    testkit::write_text(path, "first");
    const auto before = file_stamp(path);
    ASSERT_TRUE(before);
    // Five bytes, like "first", so the size cannot tell the two files apart.
    testkit::write_text(dir / "b.jpg", "other");
    fs::last_write_time(dir / "b.jpg", fs::last_write_time(path) - std::chrono::hours(24));
    fs::rename(dir / "b.jpg", path);
    const auto after = file_stamp(path);
    ASSERT_TRUE(after);
    EXPECT_NE(*before, *after);
    EXPECT_LT(after->mtime_ns, before->mtime_ns);
    EXPECT_FALSE(file_stamp((dir / "missing").string()));
}

}  // namespace
}  // namespace tessaron
