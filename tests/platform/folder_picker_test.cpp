/*
 * Puts small shell scripts in place of the desktop's folder pickers and checks how their output
 * and exit code become an answer. The base fixture controls PATH and records the arguments a
 * picker receives, and is used for the blocking pick_folder. The derived fixture adds a FIFO that
 * holds the picker open, so that FolderPickerTask can be polled, or dropped, while the dialog is
 * known to be waiting.
 */
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/platform.h"
#include "stub_program.h"
#include "testkit.h"

namespace tessaron::platform {
namespace {

using platform_test::shell_quoted;
using platform_test::wait_until;
using platform_test::write_stub;

// PATH holds only a folder of stub pickers, so the machine's real zenity is never found.
class FolderPicker : public ::testing::Test {
protected:
    testkit::TempDir tmp;
    fs::path bin = tmp / "bin";
    // Declared after bin, whose value it uses. The script bodies keep to shell builtins such as
    // printf, echo and read, since this PATH leads to no system tools.
    testkit::ScopedEnv path{"PATH", bin.string()};
    fs::path folder = tmp / "Séance photo 2024";  // spaces and UTF-8
    fs::path args_file = tmp / "args";

    void SetUp() override {
        fs::create_directories(bin);
        fs::create_directories(folder);
    }

    // A picker stub that records its arguments, prints `output` and exits with `code`.
    void picker_stub(const std::string& name, const std::string& output, int code) {
        // The shell's printf repeats its format for each argument, so the file gets one argument
        // per line. The answer is printed with a bare %s, so a line end appears only where the
        // test case supplies one.
        write_stub(bin, name,
                   "printf '%s\\n' \"$@\" > " + shell_quoted(args_file.string()) + "\nprintf '%s' " +
                       shell_quoted(output) + "\nexit " + std::to_string(code));
    }
};

TEST_F(FolderPicker, AnswerOfZenity) {
    testkit::write_text(tmp / "photo.jpg", "");
    struct Case {
        const char* what;
        std::string output;
        int code;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"chosen folder with a line end", folder.string() + "\n", 0, folder},
        {"chosen folder without a line end", folder.string(), 0, folder},
        {"cancelled", "", 1, std::nullopt},
        {"failed after printing", folder.string() + "\n", 5, std::nullopt},
        {"empty answer", "\n", 0, std::nullopt},
        {"a file, not a folder", (tmp / "photo.jpg").string() + "\n", 0, std::nullopt},
        {"a folder that does not exist", (tmp / "absent").string() + "\n", 0, std::nullopt},
    };
    // Each pass writes the zenity stub anew. An answer counts only with exit code 0: the row with
    // code 5 prints a valid folder and still expects none.
    for (const auto& c : cases) {
        picker_stub("zenity", c.output, c.code);
        EXPECT_EQ(pick_folder(), c.expected) << c.what;
    }
    // The stub truncates this file on each run, so it shows the arguments of the last row's call.
    EXPECT_EQ(testkit::read_text(args_file), "--file-selection\n--directory\n");
}

TEST_F(FolderPicker, KdialogWhenZenityIsAbsent) {
    // No zenity stub exists in this test, so the search has to move on to kdialog, which takes a
    // different option.
    picker_stub("kdialog", folder.string() + "\n", 0);
    EXPECT_EQ(pick_folder(), folder);
    EXPECT_EQ(testkit::read_text(args_file), "--getexistingdirectory\n");
}

TEST_F(FolderPicker, NoneWithoutAnyPicker) { EXPECT_EQ(pick_folder(), std::nullopt); }

TEST_F(FolderPicker, PickerWarningsDoNotReachOurStandardError) {
    write_stub(bin, "zenity",
               "printf 'Gtk-WARNING **: cannot open display\\n' >&2\nprintf '%s\\n' " + shell_quoted(folder.string()));
    ::testing::internal::CaptureStderr();
    // A child process inherits standard error, and the capture redirects the descriptor itself, so
    // a warning passed through by the picker would end up in err.
    const auto answer = pick_folder();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, folder);
    EXPECT_EQ(err, "");
}

// The task's picker waits on a FIFO until the test lets it answer.
class FolderPickerTaskTest : public FolderPicker {
protected:
    fs::path gate = tmp / "gate";
    fs::path pid_file = tmp / "pid";

    void SetUp() override {
        // The base version creates bin, which must exist before the stub is written into it.
        FolderPicker::SetUp();
        ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
        write_stub(bin, "zenity",
                   "echo $$ > " + shell_quoted(pid_file.string()) + "\nread line < " + shell_quoted(gate.string()) +
                       "\nprintf '%s\\n' " + shell_quoted(folder.string()));
    }

    // Opening a FIFO for writing blocks until a reader has it open, so this waits for the stub to
    // reach its read. The temporary stream is flushed and closed at the end of the statement.
    void open_gate() { std::ofstream(gate) << "go\n"; }

    pid_t picker_pid() {
        pid_t pid = 0;
        // The file may be absent or still empty when first looked at; extraction then fails and
        // the wait tries again. If no number ever arrives, pid stays 0, which is why callers check
        // for a positive value.
        EXPECT_TRUE(wait_until([&] {
            std::ifstream in(pid_file);
            return static_cast<bool>(in >> pid);
        }));
        return pid;
    }
};

TEST_F(FolderPickerTaskTest, PollsWithoutBlockingUntilTheAnswer) {
    FolderPickerTask task;
    const pid_t pid = picker_pid();
    ASSERT_GT(pid, 0);
    // The stub has written its pid, and the gate stays shut, so no poll in this loop may find an
    // answer.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(task.poll(), std::nullopt) << "the dialog is still open";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    open_gate();
    // The outer optional tells whether the dialog has ended, the inner one whether a folder was
    // chosen. A cancelled dialog is thus an answer that holds nothing.
    std::optional<std::optional<fs::path>> answer;
    ASSERT_TRUE(wait_until([&] { return (answer = task.poll()).has_value(); }));
    EXPECT_EQ(*answer, folder);
    EXPECT_EQ(task.poll(), answer) << "the answer stays available";
}

TEST_F(FolderPickerTaskTest, DroppingTheTaskClosesTheDialog) {
    pid_t pid = 0;
    {
        // The inner block destroys the task while the gate is still shut. The stub cannot finish
        // by itself, so its end must come from the destructor.
        FolderPickerTask task;
        pid = picker_pid();
        ASSERT_GT(pid, 0);
    }
    // Ended and reaped: its /proc entry disappears only once nobody can wait for it any more.
    EXPECT_TRUE(wait_until([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
}

}  // namespace
}  // namespace tessaron::platform
