#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "platform/platform.h"
#include "stub_program.h"
#include "testkit.h"

namespace tessaron::platform {
namespace {

using platform_test::shell_quoted;
using platform_test::wait_until;
using platform_test::write_stub;

// A stub xdg-open records how many arguments it got and each one in brackets, then stays open
// (as xdg-open does while some browsers run) until the test opens the gate.
class OpenWithDefaultApp : public ::testing::Test {
protected:
    testkit::TempDir tmp;
    fs::path bin = tmp / "bin";
    testkit::ScopedEnv path{"PATH", bin.string()};
    fs::path record = tmp / "record";
    fs::path recorded = tmp / "recorded";
    fs::path gate = tmp / "gate";

    void SetUp() override {
        fs::create_directories(bin);
        ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
        write_stub(bin, "xdg-open",
                   "{ echo $$; echo $#; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > " +
                       shell_quoted(record.string()) + "\n: > " + shell_quoted(recorded.string()) + "\nread line < " +
                       shell_quoted(gate.string()));
    }
};

TEST_F(OpenWithDefaultApp, HandsOverOneLiteralArgumentWithoutWaiting) {
    const fs::path planted = tmp / "planted";
    const std::string target =
        "https://ollama.com/download?a=1;b=2 & $(: > " + planted.string() + ") `: > " + planted.string() + "`";
    const Status s = open_with_default_app(target);
    ASSERT_TRUE(s.ok()) << s.error();
    // We are back while the opener still runs.
    ASSERT_TRUE(wait_until([&] { return fs::exists(recorded); }));
    std::ifstream in(record);
    pid_t pid = 0;
    int count = 0;
    std::string arg;
    in >> pid >> count;
    in.ignore();
    std::getline(in, arg);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(arg, "[" + target + "]");
    EXPECT_FALSE(fs::exists(planted)) << "no shell interpreted the argument";
    EXPECT_TRUE(fs::exists("/proc/" + std::to_string(pid)));

    // Once it ends, it is reaped: no zombie stays behind.
    std::ofstream(gate) << "go\n";
    EXPECT_TRUE(wait_until([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
}

TEST_F(OpenWithDefaultApp, FailsWhenTheOpenerIsMissing) {
    fs::remove(bin / "xdg-open");
    const Status s = open_with_default_app("/home/someone/Photos");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), std::system_category().message(ENOENT));
}

}  // namespace
}  // namespace tessaron::platform
