/*
 * Sends single preview loads through a thread pool and reads their outcome from a channel. The
 * load function chooses success, error or throw by path, and the pool has one thread, so results
 * come back in the order the jobs were submitted and a later result proves the thread outlived an
 * earlier failure.
 */
#include "work/preview_job.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/check.h"
#include "wait.h"

namespace {

using tessaron::DecodeResult;
using tessaron::Result;
using tessaron::RgbaImage;

TEST(PreviewJob, SendsTheConvertedPreviewOrTheFailureAndThePoolGoesOn) {
    tessaron::ThreadPool pool(1);  // one thread: later results prove it survived the throws
    auto [tx, rx] = tessaron::make_channel<DecodeResult>();
    const tessaron::DecodeFunction load = [](const std::string& path) -> Result<RgbaImage> {
        if (path == "check.jpg") tessaron::check(false);
        if (path == "runtime.jpg") throw std::runtime_error("broken");
        if (path == "missing.jpg") return tessaron::make_error("No such file or directory");
        // The channels differ so that each is checked by itself: with alpha 128, 255 becomes 128,
        // 128 becomes 64 (64.25 rounded) and 0 stays 0.
        return RgbaImage{1, 1, {255, 128, 0, 128}};
    };
    for (const char* path : {"check.jpg", "runtime.jpg", "missing.jpg", "ok.jpg"})
        tessaron::submit_preview_job(pool, path, tx, load);

    const auto results = worktest::receive(rx, 4);
    ASSERT_EQ(results.size(), 4u);
    const std::pair<const char*, const char*> failures[] = {{"check.jpg", "panic during decode"},
                                                             {"runtime.jpg", "panic during decode"},
                                                             {"missing.jpg", "No such file or directory"}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(results[k].path, failures[k].first);
        ASSERT_FALSE(results[k].image.ok());
        EXPECT_EQ(results[k].image.error(), failures[k].second);
    }
    EXPECT_EQ(results[3].path, "ok.jpg");
    ASSERT_TRUE(results[3].image.ok());
    EXPECT_EQ(results[3].image->pixels, (std::vector<uint8_t>{128, 64, 0, 128}));
}

TEST(PreviewJob, AResultForAGoneReceiverIsDroppedAndTheJobEnds) {
    tessaron::ThreadPool pool(1);
    // Only the sender is kept; the rest of the temporary pair, receiver included, is destroyed at
    // the end of this statement.
    auto tx = tessaron::make_channel<DecodeResult>().first;  // receiver dropped at once
    // A plain bool is enough because it is read only after b.jpg has arrived, and the single
    // thread starts that job after finishing this one.
    bool loaded = false;
    tessaron::submit_preview_job(pool, "a.jpg", tx, [&](const std::string&) -> Result<RgbaImage> {
        loaded = true;
        return RgbaImage{1, 1, {1, 2, 3, 255}};
    });
    auto [tx2, rx2] = tessaron::make_channel<DecodeResult>();
    tessaron::submit_preview_job(pool, "b.jpg", tx2, [](const std::string&) -> Result<RgbaImage> {
        return RgbaImage{1, 1, {1, 2, 3, 255}};
    });
    const auto results = worktest::receive(rx2, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].path, "b.jpg");
    EXPECT_TRUE(loaded);
}

}  // namespace
