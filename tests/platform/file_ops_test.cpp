/*
 * Runs the platform's file operations on real files in a temporary folder and checks what is on
 * disk afterwards as well as the returned status. The first fixture prepares one photo with known
 * content, time and mode for copying and moving; the second starts from an empty folder for the
 * operations that must refuse a taken name. Listing a whole folder after an operation is how the
 * tests notice temporary files left behind. Refusals are checked from both sides: the file that
 * held the name and the one that wanted it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/platform.h"
#include "testkit.h"

namespace tessaron::platform {
namespace {

// Builds the expected message from the error number, so a test pins which error occurred without
// spelling out the system's wording.
std::string system_text(int error_number) { return std::system_category().message(error_number); }

// Directory iteration has no defined order, so the names are sorted before comparing. Hidden files
// are listed too, which is what exposes a leftover temporary.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A photo with an old, exact last-write time, so that "kept" cannot pass by being "now".
class FileOps : public ::testing::Test {
protected:
    // The time is set after the text because writing the file would reset it to now. Changing
    // permissions afterwards leaves the last-write time alone.
    void SetUp() override {
        fs::create_directories(src_dir);
        fs::create_directories(dst_dir);
        testkit::write_text(photo, "JPEG bytes of IMG_0042");
        fs::last_write_time(photo, old_time);
        // Mode 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
        // copy that ignores the source's mode shows up there.
        fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }

    // Members are initialised in the order of declaration, and each path below is built from an
    // earlier one: photo needs src_dir, which needs tmp. Keep this order when adding fields.
    testkit::TempDir tmp;
    fs::path src_dir = tmp / "carte";
    fs::path dst_dir = tmp / "archive";
    fs::path photo = src_dir / "IMG_0042.JPG";
    // 24 * 400 hours is 400 days back. The added nanoseconds put detail below the second into the
    // offset, so that a time rounded to whole seconds should not compare equal.
    fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400) +
                                  std::chrono::nanoseconds(123456789);
};

TEST_F(FileOps, CopyKeepsContentTimeAndPermissions) {
    const fs::path target = dst_dir / "IMG_0042.JPG";
    // No third argument: the default must behave as "do not replace", which the next test relies
    // on for its refusal.
    const Status s = platform::copy_file(photo, target);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(testkit::read_text(target), "JPEG bytes of IMG_0042");
    EXPECT_EQ(fs::last_write_time(target), old_time);
    EXPECT_EQ(fs::status(target).permissions(), fs::status(photo).permissions());
    EXPECT_EQ(testkit::read_text(photo), "JPEG bytes of IMG_0042");
    // No temporary file is left beside it.
    EXPECT_EQ(names_in(dst_dir), std::vector<std::string>{"IMG_0042.JPG"});
}

TEST_F(FileOps, CopyNeverOverwritesUnlessAskedTo) {
    const fs::path target = dst_dir / "IMG_0042.JPG";
    testkit::write_text(target, "an earlier photo");
    const Status refused = platform::copy_file(photo, target);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), system_text(EEXIST));
    EXPECT_EQ(testkit::read_text(target), "an earlier photo");

    // Sidecars that follow their photo replace a file of their name.
    const Status replaced = platform::copy_file(photo, target, Existing::replace);
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(testkit::read_text(target), "JPEG bytes of IMG_0042");
    // The replaced file takes the time of its source, not the moment of replacement.
    EXPECT_EQ(fs::last_write_time(target), old_time);
    EXPECT_EQ(names_in(dst_dir), std::vector<std::string>{"IMG_0042.JPG"});
}

// Failed copies give the system's text and leave nothing in the destination folder.
TEST_F(FileOps, FailedCopiesLeaveNothingBehind) {
    fs::create_directory(src_dir / "100CANON");
    // Opening a FIFO for plain reading blocks until somebody opens it for writing, and nobody does
    // here. A copy that opened its source that way would hang the test instead of failing.
    ASSERT_EQ(::mkfifo((src_dir / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* what;
        fs::path from, to;
        int error;
    };
    // ENOENT is expected for two different reasons, an absent source and an absent destination
    // folder. In the last row the source is sound, so the error has to come from the destination
    // side.
    const Case cases[] = {
        {"missing source", src_dir / "absent.JPG", dst_dir / "absent.JPG", ENOENT},
        {"folder as source", src_dir / "100CANON", dst_dir / "100CANON", EISDIR},
        {"FIFO as source (must not hang)", src_dir / "pipe", dst_dir / "pipe", EINVAL},
        {"missing destination folder", photo, dst_dir / "absent" / "IMG_0042.JPG", ENOENT},
    };
    for (const auto& c : cases) {
        const Status s = platform::copy_file(c.from, c.to);
        ASSERT_FALSE(s.ok()) << c.what;
        EXPECT_EQ(s.error(), system_text(c.error)) << c.what;
        // The destination folder is shared by the rows, so a leftover from one of them also fails
        // the rows after it; the first failure named is the one to look at.
        EXPECT_TRUE(fs::is_empty(dst_dir)) << c.what;
    }

    // Failing at the last step, once the content is copied: the temporary copy goes too.
    fs::create_directory(dst_dir / "IMG_0042.JPG");
    // Permission to replace does not extend to folders: renaming a file over a folder fails with
    // EISDIR, even when that folder is empty.
    const Status s = platform::copy_file(photo, dst_dir / "IMG_0042.JPG", Existing::replace);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), system_text(EISDIR));
    EXPECT_EQ(names_in(dst_dir), std::vector<std::string>{"IMG_0042.JPG"});
    EXPECT_TRUE(fs::is_empty(dst_dir / "IMG_0042.JPG"));
}

TEST_F(FileOps, MoveOnOneVolumeRenames) {
    // Taken before the move, because the old path can no longer be asked afterwards.
    struct stat before;
    ASSERT_EQ(::stat(photo.c_str(), &before), 0);
    const fs::path target = dst_dir / "IMG_0042.JPG";
    const Status s = platform::move_file(photo, target);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_FALSE(fs::exists(photo));
    EXPECT_EQ(testkit::read_text(target), "JPEG bytes of IMG_0042");
    EXPECT_EQ(fs::last_write_time(target), old_time);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // A copy would have a different inode, since the source still occupies its own while the copy
    // is made. Equal numbers therefore show that no bytes were copied.
    EXPECT_EQ(st.st_ino, before.st_ino) << "a rename keeps the file itself";
}

TEST_F(FileOps, MoveNeverOverwritesUnlessAskedTo) {
    const fs::path target = dst_dir / "IMG_0042.JPG";
    testkit::write_text(target, "an earlier photo");
    const Status refused = platform::move_file(photo, target);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), system_text(EEXIST));
    EXPECT_EQ(testkit::read_text(target), "an earlier photo");
    // A refused move must leave both files as they were; losing the source here would lose the
    // photo.
    EXPECT_EQ(testkit::read_text(photo), "JPEG bytes of IMG_0042");

    const Status replaced = platform::move_file(photo, target, Existing::replace);
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_FALSE(fs::exists(photo));
    EXPECT_EQ(testkit::read_text(target), "JPEG bytes of IMG_0042");
}

TEST_F(FileOps, MoveFailsOnMissingSource) {
    const Status s = platform::move_file(src_dir / "absent.JPG", dst_dir / "absent.JPG");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), system_text(ENOENT));
}

// /dev/shm is a tmpfs, another file system than the temporary folder on most machines.
TEST_F(FileOps, MoveAcrossVolumesCopiesThenDeletes) {
    struct stat here, there;
    // Equal device numbers mean one file system, where a move can be a plain rename and the
    // copying path would go untested. The stat calls come first because the comparison reads what
    // they fill in.
    if (::stat(tmp.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    // mkdtemp writes the generated name over the X's in place, so this has to be a writable array,
    // and the path is built from it only after the call.
    char templ[] = "/dev/shm/tessaron-test-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const fs::path other(templ);
    // The folder lies outside tmp, so it needs its own removal. A destructor does it because a
    // failing ASSERT returns from the test at once and would skip a cleanup written at the end.
    struct Cleanup {
        fs::path p;
        ~Cleanup() { fs::remove_all(p); }
    } cleanup{other};

    const Status s = platform::move_file(photo, other / "IMG_0042.JPG");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_FALSE(fs::exists(photo));
    EXPECT_EQ(testkit::read_text(other / "IMG_0042.JPG"), "JPEG bytes of IMG_0042");
    EXPECT_EQ(fs::last_write_time(other / "IMG_0042.JPG"), old_time);
    EXPECT_EQ(names_in(other), std::vector<std::string>{"IMG_0042.JPG"});

    // Back again onto a taken name: refused, and the source stays.
    testkit::write_text(photo, "an earlier photo");
    // A rename cannot cross volumes, so this checks that the copying path refuses a taken name as
    // well. The photo was moved away above and is written anew to occupy the name.
    const Status refused = platform::move_file(other / "IMG_0042.JPG", photo);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), system_text(EEXIST));
    EXPECT_TRUE(fs::exists(other / "IMG_0042.JPG"));
    EXPECT_EQ(testkit::read_text(photo), "an earlier photo");
}

TEST_F(FileOps, LastWriteTime) {
    EXPECT_EQ(platform::last_write_time(photo), old_time);
    // An absent file gives an empty optional rather than an exception.
    EXPECT_EQ(platform::last_write_time(src_dir / "absent.JPG"), std::nullopt);
}

TEST_F(FileOps, CreateFoldersWithParents) {
    // None of the four levels below tmp exists yet, so one call has to create them all.
    const fs::path nested = tmp / "a" / "b" / "2024" / "03";
    ASSERT_TRUE(platform::create_folders(nested).ok());
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(platform::create_folders(nested).ok()) << "an existing folder is fine";

    // Here a plain file stands where a parent folder is needed. Only the presence of a message is
    // checked, not which error it is.
    const Status under_file = platform::create_folders(photo / "sub");
    ASSERT_FALSE(under_file.ok());
    EXPECT_FALSE(under_file.error().empty());
    // An existing name counts as success only if it is a folder; a file of that name is a failure.
    const Status is_file = platform::create_folders(photo);
    ASSERT_FALSE(is_file.ok());
    EXPECT_FALSE(is_file.error().empty());
}

}  // namespace
}  // namespace tessaron::platform

namespace tessaron::platform {
namespace {

class NoReplaceOps : public ::testing::Test {
protected:
    testkit::TempDir tmp;
};

// Renames and new files never replace a photo, a link or anything else under the name.
TEST_F(NoReplaceOps, TakenNamesAreRefused) {
    testkit::write_text(tmp / "A.JPG", "photo A");
    testkit::write_text(tmp / "B.JPG", "photo B");
    // A check that follows links would find nothing at the end of this one and take the name for
    // free. It guards the refusals below against that mistake.
    fs::create_symlink(tmp / "elsewhere", tmp / "link.jpg");  // dangling

    const Status renamed = rename_no_replace(tmp / "A.JPG", tmp / "B.JPG");
    ASSERT_FALSE(renamed.ok());
    EXPECT_TRUE(is_name_taken(renamed));
    EXPECT_EQ(testkit::read_text(tmp / "B.JPG"), "photo B");
    EXPECT_TRUE(is_name_taken(rename_no_replace(tmp / "A.JPG", tmp / "link.jpg")));
    EXPECT_FALSE(fs::exists(tmp / "elsewhere"));

    const Status written = write_new_file(tmp / "A.JPG", "export");
    // The text differs from the file's content, so an overwrite would be visible in the next
    // check.
    EXPECT_TRUE(is_name_taken(written));
    EXPECT_EQ(testkit::read_text(tmp / "A.JPG"), "photo A");
    EXPECT_TRUE(is_name_taken(write_new_file(tmp / "link.jpg", "export")));
    EXPECT_FALSE(fs::exists(tmp / "elsewhere")) << "a link is never followed";

    ASSERT_TRUE(write_new_file(tmp / "C.jpg", "export").ok());
    EXPECT_EQ(testkit::read_text(tmp / "C.jpg"), "export");
    // The same source that was refused twice succeeds with a free name, which shows that the
    // earlier refusals were due to the target.
    ASSERT_TRUE(rename_no_replace(tmp / "A.JPG", tmp / "D.JPG").ok());
    EXPECT_EQ(testkit::read_text(tmp / "D.JPG"), "photo A");

    // Only the finished files are there: no hidden temporary is left.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Byte order puts the capitals before "link.jpg". A.JPG is missing because it has become
    // D.JPG.
    EXPECT_EQ(names, (std::vector<std::string>{"B.JPG", "C.jpg", "D.JPG", "link.jpg"}));

    // An absent source is a failure too, but not a taken name. Callers that try another name on a
    // collision need the two kept apart.
    EXPECT_FALSE(is_name_taken(rename_no_replace(tmp / "absent", tmp / "E.JPG")));
    EXPECT_FALSE(is_name_taken(ok_status()));
}

// Identity is compared across different paths to one file, across two files, and before and after
// a rename. Two separate files must differ even though both exist in the same folder.
TEST_F(NoReplaceOps, FileIdentityFollowsTheFileNotThePath) {
    testkit::write_text(tmp / "A.JPG", "photo A");
    testkit::write_text(tmp / "B.JPG", "photo B");
    fs::create_directory(tmp / "dir");
    fs::create_directory_symlink(tmp / "dir", tmp / "dir-link");
    const auto a = file_identity(tmp / "A.JPG");
    ASSERT_TRUE(a.has_value());
    EXPECT_NE(a, file_identity(tmp / "B.JPG"));
    // The link is followed: its identity is that of the folder it leads to, not one of its own.
    EXPECT_EQ(file_identity(tmp / "dir"), file_identity(tmp / "dir-link"));
    EXPECT_EQ(file_identity(tmp / "dir"), file_identity(tmp / "dir" / "." ));
    EXPECT_EQ(file_identity(tmp / "absent"), std::nullopt);
    ASSERT_TRUE(rename_no_replace(tmp / "A.JPG", tmp / "C.JPG").ok());
    // The value saved before the rename must still match under the new name.
    EXPECT_EQ(file_identity(tmp / "C.JPG"), a);
    ASSERT_TRUE(remove_file(tmp / "C.JPG").ok());
    // Removing an absent file is an error for remove_file, unlike remove_file_if_present, which
    // accepts it.
    EXPECT_FALSE(remove_file(tmp / "C.JPG").ok());
}

}  // namespace
}  // namespace tessaron::platform
