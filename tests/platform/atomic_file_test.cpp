// Atomic replacement: through symbolic links, keeping the old file's mode, with temporary names
// that fit beside any file name; stale temporaries of killed runs are cleaned up.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "testkit.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A process id that no process has: a child that has exited and been reaped.
pid_t dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(WriteFileAtomic, WritesThroughSymlinksAndKeepsTheMode) {
    testkit::TempDir dir;
    fs::create_directory(dir / "shared");
    testkit::write_text(dir / "shared" / "real.json", "old");
    ASSERT_EQ(::chmod((dir / "shared" / "real.json").c_str(), 0664), 0);
    fs::create_symlink("shared/real.json", dir / ".tessaron.json");  // relative, as users make them
    fs::create_symlink(dir / ".tessaron.json", dir / "second-hop.json");

    ASSERT_TRUE(write_file_atomic(dir / "second-hop.json", "new").ok());
    EXPECT_TRUE(fs::is_symlink(dir / ".tessaron.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "second-hop.json"));
    EXPECT_EQ(testkit::read_text(dir / "shared" / "real.json"), "new");
    EXPECT_EQ(mode_of(dir / "shared" / "real.json"), 0664u);
    EXPECT_EQ(names_in(dir / "shared"), std::vector<std::string>{"real.json"});

    // A dangling link is created at its end.
    fs::create_symlink("shared/later.json", dir / "dangling.json");
    ASSERT_TRUE(write_file_atomic(dir / "dangling.json", "made").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.json"));
    EXPECT_EQ(testkit::read_text(dir / "shared" / "later.json"), "made");
}

// The files of a photo folder are never written through a link: neither where it leads nor the
// link itself is changed.
TEST(WriteFileAtomic, RefusesLinkedTargetsWhenAskedAndStampsWhatItWrote) {
    testkit::TempDir dir;
    testkit::write_text(dir / "elsewhere.txt", "keep");
    fs::create_symlink(dir / "elsewhere.txt", dir / "to-file.xmp");
    fs::create_symlink(dir / "later.txt", dir / "dangling.xmp");
    for (const char* name : {"to-file.xmp", "dangling.xmp"}) {
        const Status s = write_file_atomic(dir / name, "new", true, TargetLink::refuse);
        ASSERT_FALSE(s.ok()) << name;
        EXPECT_EQ(s.error(), LINKED_TARGET) << name;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    }
    EXPECT_EQ(testkit::read_text(dir / "elsewhere.txt"), "keep");
    EXPECT_FALSE(fs::exists(dir / "later.txt"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dangling.xmp", "elsewhere.txt", "to-file.xmp"}));

    // A plain file is replaced, and the stamp given is the one the file has in place.
    ContentStamp written;
    ASSERT_TRUE(write_file_atomic(dir / "plain.xmp", "doc", true, TargetLink::refuse, &written).ok());
    EXPECT_EQ(testkit::read_text(dir / "plain.xmp"), "doc");
    EXPECT_EQ(content_stamp(dir / "plain.xmp"), written);
}

// A reader that opened the file before the replacement reads the old content to its end, and the
// next open finds the whole new content: never a mix, never a refusal because of the reader.
TEST(WriteFileAtomic, ReplacesUnderAnOpenReader) {
    testkit::TempDir dir;
    const fs::path file = dir / "Été 📷.xmp";
    const std::string old_text(200000, 'o');
    testkit::write_text(file, old_text);
    FileStamp before;
    auto reader = open_regular_file(file.string(), &before);
    ASSERT_TRUE(reader.ok()) << reader.error();
    std::FILE* old_file = reader.value();
    char first[100];
    ASSERT_EQ(std::fread(first, 1, sizeof first, old_file), sizeof first);

    ContentStamp written;
    const Status s = write_file_atomic(file, "new", true, TargetLink::refuse, &written);
    ASSERT_TRUE(s.ok()) << s.error();
    std::string rest(first, sizeof first);
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, old_file)) > 0;) rest.append(buffer, n);
    std::fclose(old_file);
    EXPECT_EQ(rest, old_text);

    const auto now = read_regular_file(file.string(), 1 << 20);
    ASSERT_TRUE(now.ok()) << now.error();
    EXPECT_EQ(now->bytes, "new");
    EXPECT_EQ(content_of(now->stamp), written);
    EXPECT_NE(content_of(now->stamp), content_of(before));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Été 📷.xmp"});
}

TEST(WriteFileAtomic, NameAtTheFileNameLimit) {
    testkit::TempDir dir;
    const std::string name = std::string(251, 'n') + ".xmp";  // 255 bytes
    ASSERT_TRUE(write_file_atomic(dir / name, "doc").ok());
    EXPECT_EQ(testkit::read_text(dir / name), "doc");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
}

TEST(TemporaryFiles, OwnersAreRecognisedByName) {
    struct Case {
        const char* name;
        std::optional<pid_t> owner;
    } cases[] = {
        {".tessaron-tmp-123-4", 123},
        {"IMG_1.xmp.tmp-77-0", 77},
        {".tessaron.json.tmp-9-12", 9},
        {"IMG_1.jpg.tmp-77-0", std::nullopt},  // not a file of ours
        {".tessaron-tmp-12x-4", std::nullopt},
        {".tessaron-tmp-123", std::nullopt},
        {".tessaron-tmp--4", std::nullopt},
        {"IMG_1.xmp", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(temporary_file_owner(c.name), c.owner) << c.name;
}

TEST(TemporaryFiles, StaleOnesAreRemovedLiveOnesKept) {
    testkit::TempDir dir;
    const std::string dead = std::to_string(dead_pid());
    const std::string alive = std::to_string(::getpid());
    const std::vector<std::string> stale = {".tessaron-tmp-" + dead + "-0", "IMG_1.xmp.tmp-" + dead + "-3",
                                            ".tessaron.json.tmp-" + dead + "-1"};
    const std::vector<std::string> kept = {".tessaron-tmp-" + alive + "-0", "IMG_2.xmp.tmp-" + alive + "-1",
                                           "IMG_3.jpg.tmp-" + dead + "-1", "IMG_1.xmp"};
    for (const auto& n : stale) testkit::write_text(dir / n, "x");
    for (const auto& n : kept) testkit::write_text(dir / n, "x");
    EXPECT_EQ(remove_stale_temporaries(dir.path()), stale.size());
    auto want = kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(dir.path()), want);
}

}  // namespace
}  // namespace tessaron
