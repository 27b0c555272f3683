// The folder's background EXIF reader, on a real thread: order, cancellation, and a receiver that
// goes away.
#include "info/exif_reader_thread.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../exif/tiff_builder.h"
#include "testkit.h"

namespace {

using namespace tessaron;

// Writes `count` small TIFF files whose Make is their index, and returns their paths.
std::vector<std::string> make_photos(const testkit::TempDir& dir, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        testkit::TiffBuilder b;
        b.ascii(testkit::TiffBuilder::Ifd0, 0x010F, "Maker" + std::to_string(i));
        const auto path = dir / ("photo" + std::to_string(i) + ".dng");
        testkit::write_file(path, b.build());
        paths.push_back(path.string());
    }
    return paths;
}

std::vector<ExifMessage> drain(Receiver<ExifMessage>& rx) {
    std::vector<ExifMessage> out;
    for (;;) {
        auto r = rx.try_recv();
        if (r.status != RecvStatus::Value) break;
        out.push_back(std::move(*r.value));
    }
    return out;
}

TEST(ExifReaderThread, SendsEveryPhotoInOrderThenLetsTheChannelEnd) {
    testkit::TempDir dir;
    auto paths = make_photos(dir, 5);
    paths.insert(paths.begin() + 2, (dir / "missing.jpg").string());
    auto [tx, rx] = make_channel<ExifMessage>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto reader = spawn_exif_reader(paths, std::move(tx), cancel);
    reader.join();
    const auto got = drain(rx);
    ASSERT_EQ(got.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(got[i].path, paths[i]);
    EXPECT_EQ(got[0].summary.camera, "Maker0");
    EXPECT_EQ(got[2].summary, ExifSummary{});  // unreadable: sent all the same, empty
    EXPECT_EQ(got[5].summary.camera, "Maker4");
    // The thread's sender is gone with the thread: the channel reports the job finished.
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Disconnected);
}

TEST(ExifReaderThread, CancelledBeforeStartingSendsNothing) {
    testkit::TempDir dir;
    auto [tx, rx] = make_channel<ExifMessage>();
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    auto reader = spawn_exif_reader(make_photos(dir, 3), std::move(tx), cancel);
    reader.join();
    EXPECT_TRUE(drain(rx).empty());
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Disconnected);
}

// Named pipes stand in for photos that take as long as the test wants to read: the reader blocks
// in `first` until the test closes its writing end, so the test acts while that photo is being
// read. Once `first` ends, a reader that stops never opens `second`, and one that goes on blocks
// in it, which the test can see.
struct BlockingPhotos {
    explicit BlockingPhotos(const testkit::TempDir& dir)
        : first((dir / "first.jpg").string()), second((dir / "second.jpg").string()) {
        EXPECT_EQ(mkfifo(first.c_str(), 0600), 0);
        EXPECT_EQ(mkfifo(second.c_str(), 0600), 0);
    }
    // Waits until the reader has opened `first`; the reader then waits for data until `finish`.
    void wait_until_reading_first() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
            writer = open(first.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(writer, 0) << "the reader never opened the first photo";
    }
    // Ends the first photo: the reader reads it as an empty file.
    void finish_first() {
        if (writer >= 0) close(writer);
        writer = -1;
    }
    // True when some reader has `path` open or is opening it; releases it then.
    static bool release_if_opened(const std::string& path) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return false;
        close(fd);
        return true;
    }
    std::string first, second;
    int writer = -1;
};

// Joins the reader; fails the test if it is still running after a generous delay because it
// went on to `second`.
void expect_reader_stops(ExifReaderThread& reader, const BlockingPhotos& photos) {
    std::atomic<bool> done{false};
    std::thread joiner([&] {
        reader.join();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) {
        EXPECT_TRUE(BlockingPhotos::release_if_opened(photos.second));
        ADD_FAILURE() << "the reader went on to the next photo";
    }
    joiner.join();
}

TEST(ExifReaderThread, CancelStopsBeforeTheNextPhotoButSendsTheCurrentOne) {
    testkit::TempDir dir;
    BlockingPhotos photos(dir);
    auto [tx, rx] = make_channel<ExifMessage>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto reader = spawn_exif_reader({photos.first, photos.second}, std::move(tx), cancel);
    photos.wait_until_reading_first();
    cancel->store(true);
    photos.finish_first();
    expect_reader_stops(reader, photos);
    const auto got = drain(rx);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, photos.first);
    EXPECT_EQ(got[0].summary, ExifSummary{});
}

TEST(ExifReaderThread, DroppedReceiverEndsTheThread) {
    testkit::TempDir dir;
    BlockingPhotos photos(dir);
    auto [tx, rx] = make_channel<ExifMessage>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto reader = spawn_exif_reader({photos.first, photos.second}, std::move(tx), cancel);
    photos.wait_until_reading_first();
    rx.close();
    photos.finish_first();
    // The cancel flag is never set: only the failed send can stop the reader.
    expect_reader_stops(reader, photos);
    EXPECT_FALSE(reader.running());
}

TEST(ExifReaderThread, LettingGoOfTheHandleDoesNotWait) {
    testkit::TempDir dir;
    auto [tx, rx] = make_channel<ExifMessage>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    {
        auto reader = spawn_exif_reader(make_photos(dir, 50), std::move(tx), cancel);
        cancel->store(true);
    }  // detached here; the thread ends by itself at its next check
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    RecvStatus status = RecvStatus::Empty;
    while (status != RecvStatus::Disconnected && std::chrono::steady_clock::now() < deadline) {
        status = rx.try_recv().status;
        std::this_thread::yield();
    }
    EXPECT_EQ(status, RecvStatus::Disconnected);
}

}  // namespace
