/*
 * Builds a small tree of media folders in a temporary directory and checks which entries count as
 * memory cards, and in what order. An entry counts when it is a real directory that itself holds a
 * DCIM directory, so plain files, links and sticks without photos drop out. A second test compares
 * the media folders with the account database.
 */
#include "platform/linux/memory_cards.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testkit.h"

namespace tessaron::platform {
namespace {

TEST(MemoryCards, MountFoldersHoldingADcimFolderInByteOrder) {
    testkit::TempDir tmp;
    const fs::path media = tmp / "media" / "alice";
    const fs::path run_media = tmp / "run" / "media" / "alice";
    fs::create_directories(media / "EOS_DIGITAL" / "DCIM" / "100CANON");
    fs::create_directories(media / "CARTE 2" / "DCIM");
    fs::create_directories(media / "a_lower" / "DCIM");            // byte order: after every capital
    fs::create_directories(media / "CLE_USB" / "Documents");      // a stick without photos
    fs::create_directories(media / "ODD");
    testkit::write_text(media / "ODD" / "DCIM", "a file named DCIM");
    testkit::write_text(media / "notes.txt", "");
    fs::create_directories(tmp / "home" / "DCIM");
    fs::create_directory_symlink(tmp / "home", media / "LINK");   // a link is not a mount point
    fs::create_directories(run_media / "NIKON D850" / "DCIM");

    // run_media is passed first but its card comes last, as in whole-path order: "media" sorts
    // before "run". By name alone "NIKON D850" would precede "a_lower". The missing folder adds
    // nothing.
    const auto cards = cards_under({run_media, media, tmp / "missing"});
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].root, "CARTE 2");
    EXPECT_EQ(cards[0].dcim, media / "CARTE 2" / "DCIM");
    EXPECT_EQ(cards[1].root, "EOS_DIGITAL");
    EXPECT_EQ(cards[2].root, "a_lower");
    EXPECT_EQ(cards[3].root, "NIKON D850");
    EXPECT_EQ(cards[3].dcim, run_media / "NIKON D850" / "DCIM");
}

// $USER is whatever the environment says; the media folders belong to the account itself.
TEST(MemoryCards, MediaFoldersOfTheAccountNotOfUser) {
    testkit::ScopedEnv user("USER", "../../etc");
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry) GTEST_SKIP() << "this account has no entry in the account database";
    const std::string name = entry->pw_name;
    // Comparing whole vectors also fixes the order, /run/media first.
    EXPECT_EQ(user_media_folders(), (std::vector<fs::path>{fs::path("/run/media") / name, fs::path("/media") / name}));
}

}  // namespace
}  // namespace tessaron::platform
