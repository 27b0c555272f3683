/*
 * Sets the two XDG variables and HOME to each row's values in turn, then asks for the thumbnail
 * cache folder and the crash report path and compares both. The rows pin the order of precedence:
 * an absolute XDG value, then HOME, then no cache at all and a report under the working folder.
 * The temporary folder serves as a root for expected paths and must still be empty at the end.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "testkit.h"

namespace tessaron::platform {
namespace {

// Where the cache and the crash report go for each combination of XDG variables and HOME.
TEST(AppFolders, FollowXdgThenHomeThenWorkingFolder) {
    testkit::TempDir tmp;
    const std::string t = tmp.path().string();
    struct Case {
        const char* what;
        std::optional<std::string> cache_home, state_home, home;
        // Without a usable base folder there is no cache, hence the optional, while the crash
        // report still gets a path.
        std::optional<fs::path> cache;
        fs::path crash;
    };
    const Case cases[] = {
        {"XDG variables win", t + "/c", t + "/s", t + "/h", tmp / "c/tessaron/v3", tmp / "s/tessaron/crash.log"},
        {"HOME defaults", std::nullopt, std::nullopt, t + "/h", tmp / "h/.cache/tessaron/v3",
         tmp / "h/.local/state/tessaron/crash.log"},
        {"relative XDG values are ignored", "rel/c", "rel/s", t + "/h", tmp / "h/.cache/tessaron/v3",
         tmp / "h/.local/state/tessaron/crash.log"},
        {"empty XDG values are ignored", "", "", t + "/h", tmp / "h/.cache/tessaron/v3",
         tmp / "h/.local/state/tessaron/crash.log"},
        {"XDG without HOME", t + "/c", t + "/s", std::nullopt, tmp / "c/tessaron/v3", tmp / "s/tessaron/crash.log"},
        {"nothing: no cache, report under the working folder", std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, fs::path("./tessaron/crash.log")},
        {"empty HOME counts as none", std::nullopt, std::nullopt, "", std::nullopt,
         fs::path("./tessaron/crash.log")},
    };
    for (const auto& c : cases) {
        // Scoped to one pass of the loop, so one row's variables do not leak into the next.
        testkit::ScopedEnv cache("XDG_CACHE_HOME", c.cache_home);
        testkit::ScopedEnv state("XDG_STATE_HOME", c.state_home);
        testkit::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(thumbnail_cache_dir(), c.cache) << c.what;
        EXPECT_EQ(crash_report_path(), c.crash) << c.what;
    }
    // Asking creates nothing.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

}  // namespace
}  // namespace tessaron::platform
