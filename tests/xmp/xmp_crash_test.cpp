// A save pass killed at any instant leaves every sidecar either as it was or complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <pugixml.hpp>
#include <random>
#include <thread>

#include "testkit.h"
#include "xmp/xmp_import.h"
#include "xmp/xmp_sidecar_writer.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

constexpr size_t CAPTION_BYTES = 1 << 20;  // big documents keep each write in flight for a while

// Rewrites every sidecar of the folder with a new caption, over and over, until killed.
[[noreturn]] void save_forever(const std::vector<std::string>& photos) {
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
    XmpSidecarWriter writer;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
        for (const auto& p : photos) {
            IptcData iptc;
            iptc.caption.assign(CAPTION_BYTES, static_cast<char>('a' + round % 26));
            metas[p].iptc = iptc;
        }
        writer.write_all(photos, metas, adjusts, crops);
    }
    _exit(0);
}

TEST(SavePassCrash, KilledPassNeverLeavesAHalfWrittenSidecar) {
    testkit::TempDir dir;
    std::vector<std::string> photos;
    for (int i = 0; i < 4; ++i) photos.push_back((dir / ("IMG_" + std::to_string(i) + ".JPG")).string());
    std::mt19937 rng(7);
    size_t checked = 0;
    for (int trial = 0; trial < 15; ++trial) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) save_forever(photos);
        if (trial == 0) {
            // Let the first pass finish (slow builds take a while), so that every later kill
            // lands on a folder that already has its sidecars.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            auto all_there = [&] {
                for (const auto& p : photos)
                    if (!fs::exists(fs::path(p).replace_extension(".xmp"))) return false;
                return true;
            };
            while (!all_there() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + rng() % 150));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().extension() != ".xmp") continue;
            const std::string text = testkit::read_text(entry.path());
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_buffer(text.data(), text.size())) << entry.path() << " trial " << trial;
            ASSERT_TRUE(text.ends_with("</x:xmpmeta>\n")) << entry.path();
            const XmpValues values = read_xmp_values(text);
            ASSERT_EQ(values.iptc.caption.size(), CAPTION_BYTES) << entry.path();
            ASSERT_EQ(values.iptc.caption.find_first_not_of(values.iptc.caption[0]), std::string::npos);
            ++checked;
        }
    }
    EXPECT_GE(checked, 4u * 15);
}

}  // namespace
}  // namespace tessaron
