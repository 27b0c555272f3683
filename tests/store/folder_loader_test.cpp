// The folder sidecar loader: decisions of .tessaron.json and the XMP sidecars arrive on the
// channel, stale temporaries of killed runs are gone, problems are listed.
#include "store/folder_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "testkit.h"
#include "xmp/xmp_document.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

TEST(FolderLoader, AnswersWithTheMergedDecisionsOnTheChannel) {
    testkit::TempDir dir;
    testkit::write_text(dir / ".tessaron.json", R"({"entries":{"a.jpg":{"stars":4}}})");
    ImageMeta rejected;
    rejected.reject = true;
    testkit::write_text(dir / "b.xmp", build_xmp_document("b.jpg", rejected, {0.5f}, std::nullopt));
    ASSERT_EQ(::mkfifo((dir / "c.xmp").c_str(), 0644), 0);
    // What a killed run left: its process is gone.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    testkit::write_text(dir / (".tessaron-tmp-" + std::to_string(child) + "-0"), "half");

    const std::vector<std::string> photos = {(dir / "a.jpg").string(), (dir / "b.jpg").string(),
                                             (dir / "c.jpg").string()};
    auto [tx, rx] = make_channel<LoadedFolder>();
    spawn_folder_loader(dir.path().string(), photos, std::move(tx));
    std::optional<LoadedFolder> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!got && std::chrono::steady_clock::now() < until) {
        auto r = rx.try_recv();
        if (r.status == RecvStatus::Value) got = std::move(*r.value);
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(got) << "no answer";
    EXPECT_EQ(got->metas.at(photos[0]).stars, 4);
    EXPECT_TRUE(got->metas.at(photos[1]).reject);
    EXPECT_EQ(got->adjusts.at(photos[1]).brightness, 0.5f);
    EXPECT_EQ(got->stale_temporaries_removed, 1u);
    ASSERT_EQ(got->problems.size(), 1u);  // the FIFO
    EXPECT_NE(got->problems[0].find("c.xmp"), std::string::npos);
    ASSERT_TRUE(got->for_saver);
    EXPECT_EQ(got->for_saver->metas.size(), got->metas.size());
    // One answer, then the loader lets go of the channel (its thread may still be ending).
    auto after = rx.try_recv();
    for (int i = 0; i < 2000 && after.status == RecvStatus::Empty; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        after = rx.try_recv();
    }
    EXPECT_EQ(after.status, RecvStatus::Disconnected);
}

}  // namespace
}  // namespace tessaron
