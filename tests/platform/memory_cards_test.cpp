#include "platform/linux/memory_cards.h"

#include <gtest/gtest.h>

#include "testkit.h"

namespace tessaron::platform {
namespace {

TEST(MemoryCards, MountPointsHoldingADcimFolder) {
    testkit::TempDir tmp;
    const fs::path media = tmp / "media" / "alice";
    const fs::path run_media = tmp / "run" / "media" / "alice";
    fs::create_directories(media / "EOS_DIGITAL" / "DCIM" / "100CANON");
    fs::create_directories(media / "CARTE 2" / "DCIM");
    fs::create_directories(media / "CLE_USB" / "Documents");  // a stick without photos
    fs::create_directories(media / "ODD");
    testkit::write_text(media / "ODD" / "DCIM", "a file named DCIM");
    testkit::write_text(media / "notes.txt", "");
    fs::create_directories(run_media / "NIKON D850" / "DCIM");

    const auto cards = cards_under({run_media, media, tmp / "missing"});
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].root, (media / "CARTE 2").string());
    EXPECT_EQ(cards[0].dcim, media / "CARTE 2" / "DCIM");
    EXPECT_EQ(cards[1].root, (media / "EOS_DIGITAL").string());
    EXPECT_EQ(cards[1].dcim, media / "EOS_DIGITAL" / "DCIM");
    EXPECT_EQ(cards[2].root, (run_media / "NIKON D850").string());
    EXPECT_EQ(cards[2].dcim, run_media / "NIKON D850" / "DCIM");
}

TEST(MemoryCards, MediaFoldersOfTheUser) {
    testkit::ScopedEnv user("USER", "alice");
    EXPECT_EQ(user_media_folders(), (std::vector<fs::path>{"/media/alice", "/run/media/alice"}));
}

}  // namespace
}  // namespace tessaron::platform
