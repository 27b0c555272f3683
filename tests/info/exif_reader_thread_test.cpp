// The folder's background EXIF reader, on a real thread: order, cancellation, and a receiver that
// goes away.
#include "info/exif_reader_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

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

// A stand-in reader that holds the first photo as long as the test wants: the thread reads
// `first` until the test calls finish_first, so the test acts while that photo is being read.
// A reader that then stops never asks for `second`; one that goes on does, which the test sees.
struct BlockingPhotos {
    explicit BlockingPhotos(const testkit::TempDir& dir)
        : first((dir / "first.jpg").string()), second((dir / "second.jpg").string()) {}

    ExifReadFunction reader() {
        return [this](const std::string& path) {
            std::unique_lock lock(mutex);
            if (path == first) {
                reading_first = true;
                changed.notify_all();
                changed.wait(lock, [&] { return first_done; });
            } else {
                second_asked = true;
            }
            return ExifSummary{};
        };
    }
    // Waits until the reader is inside `first`.
    void wait_until_reading_first() {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return reading_first; }))
            << "the reader never started on the first photo";
    }
    // Ends the first photo.
    void finish_first() {
        std::lock_guard lock(mutex);
        first_done = true;
        changed.notify_all();
    }
    std::string first, second;
    std::mutex mutex;
    std::condition_variable changed;
    bool reading_first = false, first_done = false, second_asked = false;
};

// Joins the reader and fails the test when it went on to `second`.
void expect_reader_stops(ExifReaderThread& reader, BlockingPhotos& photos) {
    reader.join();
    std::lock_guard lock(photos.mutex);
    EXPECT_FALSE(photos.second_asked) << "the reader went on to the next photo";
}

TEST(ExifReaderThread, CancelStopsBeforeTheNextPhotoButSendsTheCurrentOne) {
    testkit::TempDir dir;
    BlockingPhotos photos(dir);
    auto [tx, rx] = make_channel<ExifMessage>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto reader = spawn_exif_reader({photos.first, photos.second}, std::move(tx), cancel, photos.reader());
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
    auto reader = spawn_exif_reader({photos.first, photos.second}, std::move(tx), cancel, photos.reader());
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
