// Jobs killed with SIGKILL at random instants: no photo is lost, and nothing under a final name is
// ever a partial file (leftovers may only be hidden temporary files).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>

#include "decoder/jpeg_codec.h"
#include "transfer/export.h"
#include "transfer/rename.h"
#include "transfer/journal_recovery.h"
#include "transfer_fixture.h"

namespace tessaron {
namespace {

using namespace std::chrono_literals;

constexpr int TRIALS = 8;

std::string blob(int seed, size_t size) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Forks `work` (which loops until killed), kills it after a random delay, waits for it.
template <class Work>
void kill_during(Work work, std::mt19937& rng, int min_ms, int spread_ms) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(min_ms + rng() % spread_ms));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
}

bool hidden(const fs::path& p) { return p.filename().string().front() == '.'; }

// "IMG_3 (12).JPG" -> "IMG_3.JPG"
std::string unnumbered(std::string name) {
    const size_t open = name.rfind(" (");
    const size_t dot = name.rfind('.');
    if (open != std::string::npos && dot != std::string::npos && open < dot) name.erase(open, dot - open);
    return name;
}

TEST(Killed, CopyAndCrossVolumeMove) {
    testkit::TempDir tmp;
    const fs::path src = tmp / "shoot", dst = tmp / "client";
    fs::create_directories(src);
    fs::create_directories(dst);
    std::map<std::string, std::string> originals;
    std::vector<TransferItem> items;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "IMG_" + std::to_string(i) + ".JPG";
        originals[name] = blob(i, 1 << 20);
        testkit::write_text(src / name, originals[name]);
        items.push_back({src / name, {}});
    }
    std::mt19937 rng(11);
    for (int trial = 0; trial < TRIALS; ++trial) {
        kill_during(
            [&] {
                TransferJob job;
                job.kind = TransferKind::Copy;
                job.items = items;
                job.destination = dst;
                auto [sender, receiver] = make_channel<TransferProgress>();
                std::atomic<bool> cancel{false};
                for (;;) run_transfer(job, sender, cancel);
            },
            rng, 20, 200);
        for (const auto& e : fs::directory_iterator(dst)) {
            if (hidden(e.path())) continue;
            ASSERT_EQ(testkit::read_text(e.path()), originals.at(unnumbered(e.path().filename().string())))
                << e.path() << " trial " << trial;
        }
        fs::remove_all(dst);
        fs::create_directories(dst);
    }
    for (const auto& [name, bytes] : originals) EXPECT_EQ(testkit::read_text(src / name), bytes);

    // Moves back and forth between a tmpfs and the disk: copy, then delete.
    test::ScopedTmpfs card("size=64m");
    if (!card.mounted()) GTEST_SKIP() << card.why();
    fs::remove_all(dst);
    fs::create_directories(dst);
    for (int trial = 0; trial < TRIALS; ++trial) {
        kill_during(
            [&] {
                for (bool there = true;; there = !there) {
                    const fs::path from = there ? src : card.path(), to = there ? card.path() : src;
                    recover_folder(from);
                    TransferJob job;
                    job.kind = TransferKind::Move;
                    job.destination = to;
                    for (const auto& e : fs::directory_iterator(from))
                        if (!hidden(e.path())) job.items.push_back({e.path(), {}});
                    auto [sender, receiver] = make_channel<TransferProgress>();
                    std::atomic<bool> cancel{false};
                    run_transfer(job, sender, cancel);
                }
            },
            rng, 20, 300);
        // Every photo still exists somewhere, complete; a kill between the copy and the delete
        // may leave it twice, never zero times.
        std::map<std::string, int> seen;
        for (const fs::path& folder : {src, card.path()})
            for (const auto& e : fs::directory_iterator(folder)) {
                if (hidden(e.path())) continue;
                const std::string name = unnumbered(e.path().filename().string());
                ASSERT_EQ(testkit::read_text(e.path()), originals.at(name)) << e.path() << " trial " << trial;
                ++seen[name];
            }
        for (const auto& [name, bytes] : originals) ASSERT_GE(seen[name], 1) << name << " lost, trial " << trial;
    }
}

TEST(Killed, Export) {
    TESSARON_REQUIRE_SAMPLES();
    testkit::TempDir tmp;
    const fs::path photo = tmp / "IMG_3MP.JPG", dst = tmp / "export";
    test::copy_sample(photo, "canon_portrait_orientation6.jpg");
    fs::create_directories(dst);
    TransferJob job;
    job.kind = TransferKind::Export;
    job.destination = dst;
    job.long_side = 0;
    job.items = {{photo, {}}};
    // One export timed here sets the kill instants: spread over a few exports whatever the build
    // (the sanitizer build is several times slower) and the machine's load.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(export_item(photo, job).ok());
    const int one_ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()) + 1;
    std::mt19937 rng(5);
    for (int trial = 0; trial < TRIALS; ++trial) {
        kill_during(
            [&] {
                auto [sender, receiver] = make_channel<TransferProgress>();
                std::atomic<bool> cancel{false};
                for (;;) run_transfer(job, sender, cancel);
            },
            rng, one_ms / 2, 3 * one_ms);
    }
    size_t checked = 0;
    for (const auto& e : fs::directory_iterator(dst)) {
        if (hidden(e.path())) continue;
        auto decoded = decoder::decode_jpeg_file(e.path());
        ASSERT_TRUE(decoded.ok()) << e.path() << ": " << decoded.error();
        EXPECT_EQ(decoded->full_width, 1536u);
        EXPECT_EQ(decoded->full_height, 2048u);
        ++checked;
    }
    EXPECT_GT(checked, 1u) << "no export finished in the children: the kills came too early to show anything";
}

TEST(Killed, Rename) {
    testkit::TempDir tmp;
    std::map<std::string, int> contents;  // content -> times seen
    for (int i = 0; i < 40; ++i) {
        const std::string content = "photo " + std::to_string(i);
        testkit::write_text(tmp / ("IMG_" + std::to_string(i) + ".JPG"), content);
        testkit::write_text(tmp / ("IMG_" + std::to_string(i) + ".xmp"), "sidecar of " + content);
        contents[content] = 0;
    }
    std::mt19937 rng(3);
    for (int trial = 0; trial < TRIALS; ++trial) {
        kill_during(
            [&] {
                for (int round = 0;; ++round) {
                    // As the program does when it opens the folder after an earlier kill.
                    recover_folder(tmp.path());
                    std::vector<RenameTarget> targets;
                    for (const auto& e : fs::directory_iterator(tmp.path()))
                        if (!hidden(e.path()) && e.path().extension() == ".JPG") targets.push_back({e.path(), {}, 0});
                    std::sort(targets.begin(), targets.end(),
                              [](const RenameTarget& a, const RenameTarget& b) { return a.path < b.path; });
                    run_rename(targets, round % 2 ? "a{seq}" : "b{seq}", static_cast<uint32_t>(round % 7));
                }
            },
            rng, 5, 100);
        // Every photo is somewhere, exactly once, whole (under its name or a hidden temporary).
        std::map<std::string, int> seen;
        for (const auto& e : fs::directory_iterator(tmp.path())) {
            const std::string text = testkit::read_text(e.path());
            if (text.rfind("photo ", 0) == 0) ++seen[text];
        }
        for (const auto& [content, n] : contents) ASSERT_EQ(seen[content], 1) << content << " trial " << trial;
    }
}

// Milliseconds one call of `work` takes here: kills are spread over it whatever the build and the
// machine's load.
template <class Work>
int time_ms(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return static_cast<int>(
               std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()) +
           1;
}

std::vector<std::string> numbered_names(size_t n, const char* pattern) {
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, pattern, static_cast<int>(i));
        names.emplace_back(name);
    }
    return names;
}

// A rename of 200 photos killed at a random instant (the journal is left for the writer, as the
// program does), then the folder opened again: every photo visible once, with sidecar and record.
TEST(KilledThenOpened, RenameOf200) {
    const auto names = numbered_names(200, "P%03d.JPG");
    const auto run = [&](const fs::path& folder) {
        std::vector<RenameTarget> targets;
        for (const auto& n : names) targets.push_back({folder / n, {}, 0});
        run_rename(targets, "shot_{seq:3}", 1, platform::system_file_ops(), /*leave_journal=*/true);
    };
    int one_ms = 0;
    {
        testkit::TempDir tmp;
        test::make_photos(tmp.path(), names);
        one_ms = time_ms([&] { run(tmp.path()); });
    }
    std::mt19937 rng(17);
    for (int trial = 0; trial < TRIALS; ++trial) {
        testkit::TempDir tmp;
        test::make_photos(tmp.path(), names);
        kill_during([&] { run(tmp.path()); for (;;) pause(); }, rng, 1, one_ms + 1);
        const FolderRecovery recovery = recover_folder(tmp.path());
        EXPECT_TRUE(recovery.errors.empty()) << recovery.errors[0];
        test::expect_whole({tmp.path()}, names.size(), "trial " + std::to_string(trial));
    }
}

// A move of 200 photos to another file system killed at a random instant, then the source folder
// opened again: every photo once, in one place, with its sidecar and record; no partial copy left.
TEST(KilledThenOpened, CrossFileSystemMoveOf200) {
    testkit::TempDir tmp;
    // A tmpfs of its own, else /dev/shm when it is another file system than the test's folder.
    test::ScopedTmpfs card("size=64m");
    fs::path destination = card.path();
    struct RemovedAtEnd {
        fs::path dir;
        ~RemovedAtEnd() {
            std::error_code ec;
            if (!dir.empty()) fs::remove_all(dir, ec);
        }
    } shm;
    if (!card.mounted()) {
        struct stat here {}, there {};
        if (::stat(tmp.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << card.why() << ", and /dev/shm is not another file system";
        char name[] = "/dev/shm/tessaron-move-XXXXXX";
        if (!::mkdtemp(name)) GTEST_SKIP() << card.why() << ", and /dev/shm refuses a folder";
        shm.dir = destination = name;
    }
    const auto names = numbered_names(200, "P%03d.JPG");
    const fs::path src = tmp / "shoot";
    const auto setup = [&] {
        fs::remove_all(src);
        fs::create_directories(src);
        for (const auto& e : fs::directory_iterator(destination)) fs::remove_all(e.path());
        test::make_photos(src, names, 64 << 10);
    };
    const auto run = [&] {
        TransferJob job;
        job.kind = TransferKind::Move;
        job.destination = destination;
        job.leave_journals = true;
        const MetaMap records = load_sidecar(src).entries;
        for (const auto& n : names) job.items.push_back({src / n, records.at((src / n).string())});
        auto [sender, receiver] = make_channel<TransferProgress>();
        std::atomic<bool> cancel{false};
        run_transfer(job, sender, cancel);
    };
    setup();
    const int one_ms = time_ms(run);
    std::mt19937 rng(23);
    for (int trial = 0; trial < TRIALS; ++trial) {
        setup();
        kill_during([&] { run(); for (;;) pause(); }, rng, 1, one_ms + 1);
        const FolderRecovery recovery = recover_folder(src);
        EXPECT_TRUE(recovery.errors.empty()) << recovery.errors[0];
        test::expect_whole({src, destination}, names.size(), "trial " + std::to_string(trial));
    }
}

}  // namespace
}  // namespace tessaron
