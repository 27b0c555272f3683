/*
 * Builds folders with files, subfolders, links and a FIFO, then checks what list_folder reports
 * for them with and without following links. The expected kinds sit in a table beside the names,
 * and the entry count is compared too, so missing and surplus entries both fail. The last test
 * covers link_or_copy_new and remove_file_if_present, which make and remove a backup without
 * replacing another file.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/platform.h"
#include "testkit.h"

namespace tessaron::platform {
namespace {

// Turns the listing into a map so that tests can look entries up whatever their order. A name
// already in the map makes emplace report false, which fails the test. ASSERT cannot be used in a
// function that returns a value, so a failed listing is recorded and an empty map returned.
std::map<std::string, EntryKind> listed(const fs::path& folder, Links links) {
    std::map<std::string, EntryKind> out;
    const auto entries = list_folder(folder, links);
    EXPECT_TRUE(entries.has_value());
    if (!entries) return out;
    for (const FolderEntry& e : *entries) EXPECT_TRUE(out.emplace(e.name, e.kind).second) << "listed twice: " << e.name;
    return out;
}

// Every kind of entry a photo folder may hold, with names in several scripts: the listing gives the
// names' bytes unchanged and tells what each entry is, through links only when asked.
TEST(ListFolder, NamesAndKindsWithAndWithoutFollowingLinks) {
    testkit::TempDir tmp;
    testkit::write_text(tmp / "IMG_0001.JPG", "a");
    testkit::write_text(tmp / "Été à Noël.jpg", "b");
    testkit::write_text(tmp / "写真 📷.CR2", "c");
    fs::create_directory(tmp / "sous-dossier é");
    // A relative link target is resolved from the folder that holds the link, not from the working
    // folder.
    fs::create_symlink("IMG_0001.JPG", tmp / "lien.jpg");
    fs::create_symlink("sous-dossier é", tmp / "lien-dossier");
    fs::create_symlink("absent", tmp / "pendant.jpg");
    ASSERT_EQ(::mkfifo((tmp / "fifo.jpg").c_str(), 0600), 0);

    struct Case {
        // Each name has two expected kinds, one per listing mode. For example, "lien-dossier" is a
        // symbolic link as it is and a folder when followed, while the dangling "pendant.jpg"
        // becomes unknown.
        std::string name;
        EntryKind as_is;
        EntryKind followed;
    };
    const Case cases[] = {
        {"IMG_0001.JPG", EntryKind::regular, EntryKind::regular},
        {"Été à Noël.jpg", EntryKind::regular, EntryKind::regular},
        {"写真 📷.CR2", EntryKind::regular, EntryKind::regular},
        {"sous-dossier é", EntryKind::folder, EntryKind::folder},
        {"lien.jpg", EntryKind::symbolic_link, EntryKind::regular},
        {"lien-dossier", EntryKind::symbolic_link, EntryKind::folder},
        {"pendant.jpg", EntryKind::symbolic_link, EntryKind::unknown},
        {"fifo.jpg", EntryKind::other, EntryKind::other},
    };
    const auto as_is = listed(tmp.path(), Links::as_is);
    const auto followed = listed(tmp.path(), Links::follow);
    EXPECT_EQ(as_is.size(), std::size(cases)) << "no '.', '..' or anything else";
    EXPECT_EQ(followed.size(), std::size(cases));
    for (const Case& c : cases) {
        // These must be fatal: at() below throws on a missing key.
        ASSERT_TRUE(as_is.count(c.name)) << c.name;
        ASSERT_TRUE(followed.count(c.name)) << c.name;
        // A volume that does not type its entries may say unknown without following; never wrong.
        if (as_is.at(c.name) != EntryKind::unknown) {
            EXPECT_EQ(as_is.at(c.name), c.as_is) << c.name;
        }
        EXPECT_EQ(followed.at(c.name), c.followed) << c.name;
    }
}

TEST(ListFolder, NothingForWhatIsNotAFolder) {
    testkit::TempDir tmp;
    testkit::write_text(tmp / "photo.jpg", "a");
    EXPECT_FALSE(list_folder(tmp / "absent").has_value());
    EXPECT_FALSE(list_folder(tmp / "photo.jpg").has_value());
    const auto empty = list_folder(tmp / ".");
    ASSERT_TRUE(empty.has_value());
    // The folder holds photo.jpg alone, so a count of 1 shows that "." and ".." are left out.
    EXPECT_EQ(empty->size(), 1u);
}

// The backup of a folder sidecar: a second name or a copy, never over an earlier backup, never
// through a link; and a removal that accepts an absent file but not a folder.
TEST(LinkOrCopyNew, NeverReplacesAndRemovalIfPresent) {
    testkit::TempDir tmp;
    testkit::write_text(tmp / "source", "current");
    testkit::write_text(tmp / "taken", "earlier backup");
    fs::create_symlink("source", tmp / "link");
    fs::create_symlink("elsewhere", tmp / "dangling");

    struct Case {
        const char* from;
        const char* to;
        bool ok;
        bool taken;
    };
    // "dangling" counts as taken although its target does not exist, because the link itself holds
    // the name. An absent source fails without being reported as a taken name.
    const Case cases[] = {
        {"source", "backup", true, false},
        {"source", "taken", false, true},
        {"source", "dangling", false, true},
        {"absent", "other", false, false},
    };
    for (const Case& c : cases) {
        const Status s = link_or_copy_new(tmp / c.from, tmp / c.to);
        EXPECT_EQ(s.ok(), c.ok) << c.to << ": " << (s.ok() ? "" : s.error());
        EXPECT_EQ(is_name_taken(s), c.taken) << c.to;
    }
    EXPECT_EQ(testkit::read_text(tmp / "backup"), "current");
    EXPECT_EQ(testkit::read_text(tmp / "taken"), "earlier backup");
    EXPECT_FALSE(fs::exists(tmp / "elsewhere")) << "a link is never written through";
    EXPECT_FALSE(fs::exists(tmp / "other"));

    EXPECT_TRUE(remove_file_if_present(tmp / "backup").ok());
    EXPECT_FALSE(fs::exists(tmp / "backup"));
    // Whether the backup was a second name for the file or a copy, removing it must leave the
    // source readable.
    EXPECT_EQ(testkit::read_text(tmp / "source"), "current");
    EXPECT_TRUE(remove_file_if_present(tmp / "backup").ok()) << "absent is fine";
    fs::create_directory(tmp / "folder");
    EXPECT_FALSE(remove_file_if_present(tmp / "folder").ok());
    EXPECT_TRUE(fs::is_directory(tmp / "folder"));
}

}  // namespace
}  // namespace tessaron::platform
