// Ingest under a temporary mount root: cards appearing and leaving, the scan order and sequence
// numbers, the templates, repeated runs, backups that fail and cancellation.
#include "transfer/ingest.h"

#include <gtest/gtest.h>

#include <thread>

#include "transfer/cards.h"
#include "transfer/destination.h"
#include "transfer/export.h"
#include "transfer_fixture.h"

namespace tessaron {
namespace {

using namespace std::chrono_literals;

// Waits (at most 5 s) for the next card list.
std::optional<std::vector<CardEntry>> next_list(Receiver<std::vector<CardEntry>>& r) {
    // Only a received value ends the wait early. An empty and a disconnected channel are treated
    // alike, so a closed channel gives nullopt after the full wait.
    for (int i = 0; i < 5000; ++i) {
        auto got = r.try_recv();
        if (got.status == RecvStatus::Value) return std::move(*got.value);
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// The watcher sends lists from its own thread, while the tracker is fed by hand here. It must take
// the lists in the order they arrive, because each answer depends on the lists taken before.
TEST(Cards, WatcherAndTracker) {
    testkit::TempDir tmp;
    const fs::path root = tmp / "media" / "alice";
    fs::create_directories(root / "G_CARD" / "DCIM");
    fs::create_directories(root / "USB_STICK" / "docs");
    auto [sender, receiver] = make_channel<std::vector<CardEntry>>();
    CardTracker tracker;
    {
        // The sender is moved into the watcher, which leaves no other sender here. That is why the
        // end of this block disconnects the channel.
        CardWatcher watcher(std::move(sender), std::vector<fs::path>{root}, 20ms);
        auto first = next_list(receiver);
        ASSERT_TRUE(first);
        // USB_STICK has no DCIM folder and so is not listed. An entry's path is the DCIM folder
        // itself, not the top of the card.
        EXPECT_EQ(*first, (std::vector<CardEntry>{{"Carte G_CARD", root / "G_CARD" / "DCIM"}}));
        EXPECT_EQ(tracker.take(*first), std::nullopt) << "a card present at start-up opens nothing";

        // "F: while G:": the new card sorts before the old one; the last card of the list is chosen.
        fs::create_directories(root / "F_CARD" / "DCIM" / "100CANON");
        // The folders are created one after another, but F_CARD without DCIM is no card yet and
        // leaves the list unchanged. The next list sent is therefore the one with both cards.
        auto second = next_list(receiver);
        ASSERT_TRUE(second);
        ASSERT_EQ(second->size(), 2u);
        EXPECT_EQ((*second)[0].label, "Carte F_CARD");
        EXPECT_EQ(tracker.take(*second), (CardEntry{"Carte G_CARD", root / "G_CARD" / "DCIM"}));

        fs::remove_all(root / "F_CARD");
        auto third = next_list(receiver);
        ASSERT_TRUE(third);
        EXPECT_EQ(third->size(), 1u);
        EXPECT_EQ(tracker.take(*third), std::nullopt) << "a card leaving selects nothing";
        // 100 ms is five times the 20 ms given to the watcher, which leaves time for a repeated
        // list to show up.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(receiver.try_recv().status, RecvStatus::Empty) << "an unchanged list is not sent again";
    }
    // Destroyed with its owner: the thread is gone and the channel disconnected.
    EXPECT_EQ(receiver.try_recv().status, RecvStatus::Disconnected);
}

TEST(Cards, FirstListIsSentEvenEmpty) {
    testkit::TempDir tmp;
    auto [sender, receiver] = make_channel<std::vector<CardEntry>>();
    // A root that does not exist gives an empty list rather than silence, so a receiver can tell
    // "no card" from "not looked yet".
    CardWatcher watcher(std::move(sender), std::vector<fs::path>{tmp / "no such root"}, 20ms);
    auto first = next_list(receiver);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->empty());
    CardTracker tracker;
    EXPECT_EQ(tracker.take(*first), std::nullopt);
    // take() returned nullopt for the empty list, so its result cannot show that a list came in.
    // seen() does, and an empty list counts.
    EXPECT_TRUE(tracker.seen());
}

// A card with four photos and one text file. In scan order the photos are IMG_9999, NOEXIF,
// img_0002 and IMG_0001, and the sequence numbers expected below follow from that.
class Ingest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSARON_REQUIRE_SAMPLES();
        // The oldest photo sits in the last folder, so numbering by date and numbering by path
        // give different results: by path it is number 4.
        test::copy_sample(card / "101CANON" / "IMG_0001.JPG", "Canon_40D.jpg");          // 2008-05-30
        test::copy_sample(card / "100CANON" / "IMG_9999.JPG", "DSCN0010.jpg");           // 2008-10-22
        test::copy_sample(card / "100CANON" / "img_0002.JPG", "jolla_8mp.jpg");          // 2014-09-21
        decoder::DecodedImage grey{16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 128)};
        testkit::write_text(card / "100CANON" / "NOEXIF.JPG", *encode_export_jpeg(grey, 90));  // no EXIF at all
        testkit::write_text(card / "100CANON" / "notes.txt", "not a photo");
        // tree() iterates over this folder and would throw if it did not exist.
        fs::create_directories(dst);
    }
    // The order of a directory listing is unspecified, so the sort is what makes positions, and
    // with them sequence numbers, repeatable.
    std::vector<fs::path> scanned() {
        std::atomic<bool> no{false};
        auto files = scan_source(card, no);
        sort_ingest_files(files);
        return files;
    }
    IngestJob job(const std::string& sub, const std::string& name) {
        IngestJob j;
        j.files = scanned();
        j.destination = dst;
        j.subfolder_template = sub;
        j.name_template = name;
        return j;
    }
    std::vector<TransferProgress> run(const IngestJob& j, const platform::FileOps& ops = platform::system_file_ops()) {
        TransferHandle h = start_ingest(j, ops);
        return test::drain(h);
    }
    std::vector<std::string> tree(const fs::path& root) {
        std::vector<std::string> out;
        // Only regular files are listed, so an empty folder left behind would not show up in these
        // comparisons.
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Must stay declared before card and dst: members are initialised in declaration order and
    // both paths are built from it.
    testkit::TempDir tmp;
    fs::path card = tmp / "media" / "EOS_DIGITAL" / "DCIM";
    fs::path dst = tmp / "archive";
};

TEST_F(Ingest, ScanOrderIsByteOrderOfComponents) {
    // Bytes are compared without folding case: 'N' (0x4E) comes before 'i' (0x69), so NOEXIF.JPG
    // precedes img_0002.JPG.
    EXPECT_EQ(scanned(), (std::vector<fs::path>{card / "100CANON" / "IMG_9999.JPG", card / "100CANON" / "NOEXIF.JPG",
                                                card / "100CANON" / "img_0002.JPG", card / "101CANON" / "IMG_0001.JPG"}));
    std::vector<fs::path> prefix{"/a/bc/x", "/a/b/x", "/a/b/x.jpg", "/a/B/x"};
    sort_ingest_files(prefix);
    EXPECT_EQ(prefix, (std::vector<fs::path>{"/a/B/x", "/a/b/x", "/a/b/x.jpg", "/a/bc/x"}));
}

TEST_F(Ingest, TemplatesSequenceAndSecondRun) {
    auto messages = run(job("{year}/{month}", "{date}_{seq:4}"));
    EXPECT_TRUE(test::errors_of(messages).empty());
    // One message for each of the four files, then the finishing one.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].destination, dst / "2008" / "10" / "20081022_0001.JPG");
    EXPECT_TRUE(messages.back().finished);
    // NOEXIF.JPG has no date, so {year}, {month} and {date} stay as literal text while {seq:4}
    // still becomes 0002.
    EXPECT_EQ(tree(dst), (std::vector<std::string>{"2008/05/20080530_0004.JPG", "2008/10/20081022_0001.JPG",
                                                   "2014/09/20140921_0003.JPG", "{year}/{month}/{date}_0002.JPG"}));
    EXPECT_EQ(testkit::read_file(dst / "2008/10/20081022_0001.JPG"), testkit::read_file(card / "100CANON/IMG_9999.JPG"));
    EXPECT_EQ(fs::last_write_time(dst / "2008/10/20081022_0001.JPG"), fs::last_write_time(card / "100CANON/IMG_9999.JPG"));

    // A second run never replaces: numbered copies.
    auto again = run(job("{year}/{month}", "{date}_{seq:4}"));
    // Numbering starts at 1 again, so the second run asks for names already taken. That is not an
    // error: " (1)" goes in before the extension.
    EXPECT_TRUE(test::errors_of(again).empty());
    EXPECT_EQ(again[0].destination, dst / "2008" / "10" / "20081022_0001 (1).JPG");
}

// A name that is not UTF-8 is found by the scan and reported as an error, its bytes shown, its
// number in the sequence counted; the card keeps it and the other files are copied.
TEST_F(Ingest, NameThatIsNotUtf8IsReportedWithItsBytesEscaped) {
    // 0xE9 would have to be followed by continuation bytes, and 't' is not one. The name also
    // holds a real backslash, which the message shows doubled, just before the escape for 0xFF.
    const fs::path odd = card / "100CANON" / "IMG_\xE9t\xE9\\\xFF.JPG";
    testkit::write_text(odd, testkit::read_text(card / "100CANON" / "NOEXIF.JPG"));
    testkit::write_text(card / "100CANON" / "notes\xE9.txt", "not a photo either");
    const auto files = scanned();
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(std::count(files.begin(), files.end(), odd), 1);

    auto messages = run(job("", "{seq:2}_{filename}"));
    EXPECT_EQ(test::errors_of(messages),
              std::vector<std::string>{"IMG_\\xE9t\\xE9\\\\\\xFF.JPG : nom de fichier invalide"});
    // Number 02 is missing because the odd name took it: 0xE9 sorts after the '9' of IMG_9999.JPG,
    // and its 'I' before the 'N' of NOEXIF.JPG.
    EXPECT_EQ(tree(dst), (std::vector<std::string>{"01_IMG_9999.JPG", "03_NOEXIF.JPG", "04_img_0002.JPG",
                                                   "05_IMG_0001.JPG"}));
    EXPECT_TRUE(fs::exists(odd));
}

TEST(IngestNames, EscapedBytes) {
    struct Case {
        std::string name, shown;
    };
    // The literal with "b" is split in two because b is a hex digit and would otherwise be read as
    // part of the \x80 escape.
    const Case cases[] = {
        {"IMG_0001.JPG", "IMG_0001.JPG"},
        {"Été 日本.jpg", "Été 日本.jpg"},
        {"caf\xE9.jpg", "caf\\xE9.jpg"},
        {"a\xED\xA0\x80" "b", "a\\xED\\xA0\\x80b"},  // an encoded surrogate is not UTF-8
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"back\\slash", "back\\\\slash"},  // so that an escape cannot be forged
    };
    for (const Case& c : cases) EXPECT_EQ(escape_file_name_bytes(c.name), c.shown) << c.shown;
}

TEST_F(Ingest, EmptyNameAndSubfolderFallBack) {
    // Every piece of the subfolder reduces to nothing, so the files land directly in dst. The name
    // reduces to nothing too, and the original file name is used.
    auto messages = run(job(" / .. /", " ... "));
    EXPECT_TRUE(test::errors_of(messages).empty());
    EXPECT_EQ(tree(dst), (std::vector<std::string>{"IMG_0001.JPG", "IMG_9999.JPG", "NOEXIF.JPG", "img_0002.JPG"}));
}

TEST_F(Ingest, HostileTemplatesStayUnderTheRoot) {
    // The ".." pieces vanish, the colon becomes a dash and the backslash separates folders like a
    // slash, so "C:\x" ends up as C-/x.
    IngestJob j = job("../{year}/C:\\x/\x01/ .. /{camera}", "../../{filename}");
    j.files.resize(1);  // IMG_9999.JPG, camera "NIKON COOLPIX P6000"
    auto messages = run(j);
    EXPECT_TRUE(test::errors_of(messages).empty());
    // The control character's piece is a lone dash, then nothing: dropped; no name starts with one.
    EXPECT_EQ(tree(dst), (std::vector<std::string>{"2008/C-/x/NIKON COOLPIX P6000/IMG_9999.JPG"}));
    // The card still has all its files and no new ones: an ingest copies and does not move.
    EXPECT_EQ(tree(tmp / "media"), (std::vector<std::string>{"EOS_DIGITAL/DCIM/100CANON/IMG_9999.JPG",
                                                             "EOS_DIGITAL/DCIM/100CANON/NOEXIF.JPG",
                                                             "EOS_DIGITAL/DCIM/100CANON/img_0002.JPG",
                                                             "EOS_DIGITAL/DCIM/100CANON/notes.txt",
                                                             "EOS_DIGITAL/DCIM/101CANON/IMG_0001.JPG"}));
}

TEST_F(Ingest, FailingBackupKeepsTheMainCopies) {
    test::ScopedTmpfs backup("size=1m");
    if (!backup.mounted()) GTEST_SKIP() << backup.why();
    // Every write to the backup now fails with EROFS, while the main destination stays writable.
    // Each of the four photos therefore reports its own error.
    ASSERT_TRUE(backup.remount_read_only());
    IngestJob j = job("", "{filename}");
    j.backup = backup.path();
    auto messages = run(j);
    const auto errors = test::errors_of(messages);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "IMG_9999.JPG : copie principale OK, backup échoué : " + std::system_category().message(EROFS));
    EXPECT_EQ(tree(dst).size(), 4u);
}

TEST_F(Ingest, NoBackupAfterAFailedMainCopyAndShortCopiesAreRemoved) {
    test::FaultyOps cut;
    // The copy is cut after 100 bytes, and that count appears in the expected message beside the
    // full size.
    cut.stop_copy_after = 100;
    IngestJob j = job("", "{filename}");
    j.backup = tmp / "backup";
    j.files.resize(1);
    auto messages = run(j, cut);
    const auto size = fs::file_size(j.files[0]);
    ASSERT_EQ(test::errors_of(messages).size(), 1u);
    EXPECT_EQ(test::errors_of(messages)[0], "IMG_9999.JPG : " + incomplete_copy_text(100, size));
    EXPECT_EQ(test::names_in(dst), std::vector<std::string>{});
    // The backup folder did not exist beforehand, so its absence shows that the backup step was
    // not begun.
    EXPECT_FALSE(fs::exists(tmp / "backup"));
}

TEST_F(Ingest, CancelKeepsWhatWasCopied) {
    test::FaultyOps ops;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    int copies = 0;
    // The flag is raised once the second copy is done, so that file is kept and the third is not
    // started.
    ops.after_copy = [&](const fs::path&, const fs::path&) {
        if (++copies == 2) cancel->store(true);
    };
    auto [sender, receiver] = make_channel<TransferProgress>();
    run_ingest(job("", "{filename}"), sender, *cancel, ops);
    std::vector<TransferProgress> messages;
    // run_ingest ran on this thread and has returned, so all messages are already queued. The
    // sender is still alive, so the loop ends on Empty: two files and the finishing message, which
    // is sent after a cancel too.
    for (auto r = receiver.try_recv(); r.status == RecvStatus::Value; r = receiver.try_recv()) messages.push_back(*r.value);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages.back().finished);
    EXPECT_EQ(tree(dst), (std::vector<std::string>{"IMG_9999.JPG", "NOEXIF.JPG"}));
}

TEST_F(Ingest, ScanOnItsOwnThread) {
    SourceScan scan = start_scan(card);
    std::optional<std::vector<fs::path>> files;
    for (int i = 0; i < 5000 && !files; ++i) {
        auto r = scan.result.try_recv();
        if (r.status == RecvStatus::Value) files = std::move(*r.value);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(files);
    // Only the count is checked, as the list is not sorted here. notes.txt is left out again.
    EXPECT_EQ(files->size(), 4u);
}

}  // namespace
}  // namespace tessaron
