/*
 * Checks what a crash leaves behind by running a helper program in a child process, since a real
 * crash would end the test program as well. The fixture's crash() starts the helper with a report
 * path and a crash mode, waits for it, and returns its wait status and captured output. Tests then
 * split the report file with records_of() and pass a record to expect_record(), which compares
 * header time, text and backtrace. Where the text holds a location or address, it is usually taken
 * from what the helper printed before crashing. The last test calls check() in this process,
 * because there the exception is caught.
 */
#include "main/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "testkit.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// The current time as a Windows FILETIME count, worked out from the calendar.
uint64_t filetime_now() {
    using namespace std::chrono;
    using intervals = duration<int64_t, std::ratio<1, 10'000'000>>;
    // The calendar gives 134,774 days between the two epochs. A FILETIME counts intervals of 100
    // ns from 1601, so at 10,000,000 per second this offset is 116,444,736,000,000,000.
    const auto days_1601_to_1970 = sys_days{year{1970} / January / 1} - sys_days{year{1601} / January / 1};
    return static_cast<uint64_t>((duration_cast<intervals>(system_clock::now().time_since_epoch()) +
                                  duration_cast<intervals>(days_1601_to_1970))
                                     .count());
}

struct Outcome {
    // The raw value from waitpid, to be read through the W macros. Its initial 0 would look like a
    // normal exit, but crash() has already failed the test when the helper did not start.
    int status = 0;
    std::string out, err;
};

// True only for death by that very signal. A helper that survives its crash and returns 3 does not
// count, nor does one that turns the signal into an exit code.
bool killed_by(const Outcome& o, int sig) { return WIFSIGNALED(o.status) && WTERMSIG(o.status) == sig; }

// Splits a report into its records, each starting with its header line.
std::vector<std::string> records_of(const std::string& report) {
    std::vector<std::string> records;
    const std::string header = "=== panic at ";
    // Each pass cuts from one header to the next. With "=== panic at 1\n=== panic at 2\n", the
    // line end is found at 14 and next moves to 15, so the first record keeps its line end and the
    // second starts on its header. The last record runs to the end of the text; a report without a
    // header gives no records.
    for (size_t at = report.find(header); at != std::string::npos;) {
        // Looking for the line end as well means that header text in the middle of a line does not
        // split a record.
        size_t next = report.find("\n" + header, at);
        if (next != std::string::npos) ++next;
        records.push_back(report.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return records;
}

// GoogleTest makes a new fixture for each test, so every test starts with an empty temporary
// folder and no report.
class CrashReport : public ::testing::Test {
protected:
    testkit::TempDir tmp;
    // Three folders that do not exist yet, so the reporter has to create the whole chain. The
    // initializer uses tmp, which must stay declared before it.
    fs::path report = tmp / "state" / "deep" / "tessaron" / "crash.log";
    int runs = 0;

    // Runs the helper on `report_path` (in `cwd` when given) and collects what it printed and how it
    // ended.
    Outcome crash(const std::vector<std::string>& args, const fs::path& report_path, const fs::path& cwd = {}) {
        const fs::path out = tmp / ("out." + std::to_string(runs));
        // The counter moves on only here, so both files of a run share a number and a later run in
        // the same test does not overwrite them.
        const fs::path err = tmp / ("err." + std::to_string(runs++));
        std::vector<std::string> argv = {TESSARON_CRASH_HELPER, report_path.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        // The pointers are taken only once argv is complete, because growing the vector could move
        // its strings and leave earlier pointers dangling.
        for (auto& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File actions run in the order they are added, so the output files are opened before the
        // child changes folder.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Applied in the child only. It makes a relative report path resolve under cwd while the
        // test's own working folder stays as it was.
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        pid_t pid = -1;
        // The program path is used as given, without a PATH search, and after the folder change;
        // with cwd set, a relative helper path would be looked up there. The error comes back as
        // the return value, not through errno.
        const int rc = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        Outcome o;
        if (rc != 0) {
            ADD_FAILURE() << "cannot start the helper: " << rc;
            return o;
        }
        // A signal to the test program can interrupt the wait, so it is repeated until the child
        // is reaped. Only then are the output files complete.
        while (waitpid(pid, &o.status, 0) < 0 && errno == EINTR) {
        }
        o.out = testkit::read_text(out);
        o.err = testkit::read_text(err);
        return o;
    }
    Outcome crash(const std::vector<std::string>& args) { return crash(args, report); }

    // One record: the header with the time between the two bounds, the crash text, the backtrace of
    // the crashing program, and a closing line end.
    static void expect_record(const std::string& record, const std::string& text, uint64_t not_before,
                              uint64_t not_after) {
        std::smatch m;
        // A failed ASSERT leaves only this function, not the calling test. The match also refers
        // to the characters of record, which must stay alive while m is used.
        ASSERT_TRUE(std::regex_search(record, m, std::regex(R"(^=== panic at SystemTime \{ intervals: (\d+) \} ===\n)")))
            << record;
        const uint64_t n = std::stoull(m[1]);
        EXPECT_GE(n, not_before);
        EXPECT_LE(n, not_after);
        const std::string rest = m.suffix();
        // Including the line end makes this a comparison of the whole text: a record with anything
        // extra after the expected words fails.
        ASSERT_EQ(rest.substr(0, text.size() + 1), text + "\n") << record;
        const std::string backtrace = rest.substr(text.size() + 1);
        // The helper's name must show up in the backtrace, which ties its frames to the program
        // that crashed.
        EXPECT_NE(backtrace.find("tessaron_crash_helper"), std::string::npos) << record;
        // The empty line at the end also keeps the next header at the start of a line, where
        // records_of() looks for it.
        EXPECT_EQ(backtrace.substr(backtrace.size() - 2), "\n\n") << record;
    }
};

TEST_F(CrashReport, FirstCrashCreatesTheFolderAndOneRecord) {
    // The line break and the accented letter must reach both the report and standard error
    // unchanged.
    const std::string message = "Aperçu introuvable\npour IMG_0042.CR2";
    // Both bounds are read from the clock around the run, so the time in the record has to fall
    // within it.
    const uint64_t before = filetime_now();
    const Outcome o = crash({"check", message});
    const uint64_t after = filetime_now();

    EXPECT_TRUE(killed_by(o, SIGABRT)) << o.status;
    ASSERT_FALSE(o.out.empty());
    // The helper prints the location it is about to pass to check(), followed by a line end, which
    // is cut off here. The expected text thus needs no hard-coded line number.
    const std::string location = o.out.substr(0, o.out.size() - 1);
    const std::string text = "internal failure at " + location + ":\n" + message;
    // Standard error gets the crash text alone, without the header or the backtrace that the file
    // has.
    EXPECT_EQ(o.err, text + "\n");
    ASSERT_TRUE(fs::is_regular_file(report));
    const auto records = records_of(testkit::read_text(report));
    ASSERT_EQ(records.size(), 1u);
    expect_record(records[0], text, before, after);
}

// Without any user folder the report goes to tessaron/crash.log under the working folder.
TEST_F(CrashReport, RelativeReportPathUnderTheWorkingFolder) {
    const fs::path cwd = tmp / "cwd";
    // Only the working folder is made; its tessaron subfolder is left for the reporter to create.
    fs::create_directories(cwd);
    const Outcome o = crash({"abort"}, "./tessaron/crash.log", cwd);
    EXPECT_TRUE(killed_by(o, SIGABRT));
    const auto records = records_of(testkit::read_text(cwd / "tessaron" / "crash.log"));
    ASSERT_EQ(records.size(), 1u);
    // A lower bound of 0 leaves only the upper bound in force; this test is about the place of the
    // report, not its time.
    expect_record(records[0], "fatal signal SIGABRT (" + std::to_string(SIGABRT) + ")", 0, filetime_now());
}

TEST_F(CrashReport, LaterCrashesAppendAfterEarlierRecords) {
    crash({"check", "first"});
    const std::string first = testkit::read_text(report);
    // Taken after the first crash, so a second record that repeated the earlier time would fall
    // below the bound.
    const uint64_t before = filetime_now();
    const Outcome o = crash({"exception", "second"});
    EXPECT_TRUE(killed_by(o, SIGABRT));
    const std::string both = testkit::read_text(report);
    ASSERT_EQ(both.substr(0, first.size()), first) << "earlier records are kept as they were";
    const auto records = records_of(both);
    ASSERT_EQ(records.size(), 2u);
    expect_record(records[1], "uncaught exception std::runtime_error:\nsecond", before, filetime_now());
}

TEST_F(CrashReport, CrashWithoutMessageHasNoColon) {
    const Outcome o = crash({"check", ""});
    // With an empty message the text stops after the location: no colon and no empty line follow.
    const std::string text = "internal failure at " + o.out.substr(0, o.out.size() - 1);
    EXPECT_EQ(o.err, text + "\n");
    const auto records = records_of(testkit::read_text(report));
    ASSERT_EQ(records.size(), 1u);
    expect_record(records[0], text, 0, filetime_now());
}

// std::terminate ends in abort(): the record is still written once, not once more for SIGABRT.
TEST_F(CrashReport, EscapedExceptionsAreRecordedOnce) {
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    // The type name is always part of the text, while the message follows only if there is one.
    // The thrown int has no what(), so its type is all that can be reported.
    const Case cases[] = {
        {{"exception", "le disque a disparu"}, "uncaught exception std::runtime_error:\nle disque a disparu"},
        {{"exception", ""}, "uncaught exception std::runtime_error"},
        {{"foreign"}, "uncaught exception int"},
    };
    for (const auto& c : cases) {
        // Reports are appended to, so without this the second case would find two records instead
        // of one.
        fs::remove(report);
        const Outcome o = crash(c.args);
        EXPECT_TRUE(killed_by(o, SIGABRT)) << c.text;
        EXPECT_EQ(o.err, c.text + "\n");
        const auto records = records_of(testkit::read_text(report));
        ASSERT_EQ(records.size(), 1u) << c.text;
        expect_record(records[0], c.text, 0, filetime_now());
    }
}

TEST_F(CrashReport, FatalSignalsAreRecordedThenTakeTheirCourse) {
    struct Case {
        std::vector<std::string> args;
        int sig;
        std::string text;  // for a segfault, followed by the address the helper printed
    };
    auto raised = [](int sig, const char* name) {
        // The signal number serves as the helper's argument, the expected cause of death and part
        // of the text, so no platform's numbering is written into the test. A raised signal has no
        // fault address in its text.
        return Case{{"raise", std::to_string(sig)}, sig, std::string("fatal signal ") + name + " (" + std::to_string(sig) + ")"};
    };
    const Case cases[] = {
        {{"segv"}, SIGSEGV, "fatal signal SIGSEGV (" + std::to_string(SIGSEGV) + "), fault address "},
        {{"abort"}, SIGABRT, "fatal signal SIGABRT (" + std::to_string(SIGABRT) + ")"},
        raised(SIGFPE, "SIGFPE"),
        raised(SIGILL, "SIGILL"),
        raised(SIGBUS, "SIGBUS"),
    };
    for (const auto& c : cases) {
        fs::remove(report);
        const Outcome o = crash(c.args);
        // The address of the page changes from run to run, so it is taken from what the helper
        // printed just before writing to it.
        const std::string text = c.args[0] == "segv" ? c.text + o.out.substr(0, o.out.size() - 1) : c.text;
        // The process must still die of the original signal after the record is written, so that a
        // parent sees the true cause.
        EXPECT_TRUE(killed_by(o, c.sig)) << text << " status " << o.status;
        EXPECT_EQ(o.err, text + "\n");
        const auto records = records_of(testkit::read_text(report));
        ASSERT_EQ(records.size(), 1u) << text;
        expect_record(records[0], text, 0, filetime_now());
    }
}

// The handler runs on its own stack, so even an exhausted stack gets its record.
TEST_F(CrashReport, StackOverflowIsRecorded) {
    const Outcome o = crash({"stack_overflow"});
    EXPECT_TRUE(killed_by(o, SIGSEGV)) << o.status;
    // The helper cannot print the faulting stack address beforehand, so only the start of the text
    // is fixed. The full line from standard error, address included, must then appear in the
    // record.
    const std::string lead = "fatal signal SIGSEGV (" + std::to_string(SIGSEGV) + "), fault address 0x";
    ASSERT_EQ(o.err.substr(0, lead.size()), lead);
    const auto records = records_of(testkit::read_text(report));
    ASSERT_EQ(records.size(), 1u);
    expect_record(records[0], o.err.substr(0, o.err.size() - 1), 0, filetime_now());
}

TEST_F(CrashReport, UnwritableReportStillEchoesToStandardError) {
    // With a plain file in this place, the folders of the report path below it cannot be created.
    testkit::write_text(tmp / "blocker", "a file where a folder should be");
    // Here the parent folders exist, but the report's own name is taken by a folder, so opening it
    // for writing fails.
    fs::create_directories(tmp / "taken" / "tessaron" / "crash.log");
    struct Case {
        const char* what;
        fs::path path;
    };
    std::vector<Case> cases = {
        {"a file in the way of the folder", tmp / "blocker" / "tessaron" / "crash.log"},
        {"a folder in the way of the file", tmp / "taken" / "tessaron" / "crash.log"},
    };
    // Permissions do not stop the superuser, who runs CI.
    if (::geteuid() != 0) {
        fs::create_directories(tmp / "readonly");
        // Read and execute let the folder be entered but not written to, so the tessaron folder
        // cannot be created inside it.
        fs::permissions(tmp / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({"a read-only folder", tmp / "readonly" / "tessaron" / "crash.log"});
    }
    for (const auto& c : cases) {
        const Outcome o = crash({"check", "disque plein"}, c.path);
        EXPECT_TRUE(killed_by(o, SIGABRT)) << c.what;
        EXPECT_EQ(o.err, "internal failure at " + o.out.substr(0, o.out.size() - 1) + ":\ndisque plein\n") << c.what;
        // Tests for a regular file rather than for mere existence, because in the second case the
        // path does exist, as a folder.
        EXPECT_FALSE(fs::is_regular_file(c.path)) << c.what;
    }
}

TEST_F(CrashReport, CaughtFailureOnAWorkerIsRecordedAndTheProgramGoesOn) {
    const Outcome o = crash({"worker_caught", "le décodeur a échoué"});
    // The helper returns 0 only at the end of this mode, so the exit code shows that the program
    // went on after the worker's failure.
    ASSERT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.status << o.err;
    // This mode does not print its location beforehand, so the pattern captures the whole text
    // from the caught exception. The same text must then be found on standard error and in the
    // report: a failed check is recorded even when its exception is caught.
    const std::regex caught(R"(^caught: (internal failure at .*crash_helper\.cpp:\d+:\d+:\nle décodeur a échoué)\n$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(o.out, m, caught)) << o.out;
    const std::string text = m[1];
    EXPECT_EQ(o.err, text + "\n");
    const auto records = records_of(testkit::read_text(report));
    ASSERT_EQ(records.size(), 1u);
    expect_record(records[0], text, 0, filetime_now());
}

// The exception leaving the thread ends in std::terminate and then abort(), yet the failure was
// already recorded when the check failed. One record means neither later stage adds its own.
TEST_F(CrashReport, UncaughtFailureOnAWorkerIsRecordedOnce) {
    const Outcome o = crash({"worker_uncaught", "plus de mémoire"});
    EXPECT_TRUE(killed_by(o, SIGABRT)) << o.status;
    const auto records = records_of(testkit::read_text(report));
    ASSERT_EQ(records.size(), 1u);
    // The line end at the front of the pattern requires the failure text to start its own line, as
    // it does right after the header.
    EXPECT_TRUE(std::regex_search(records[0], std::regex(R"(\ninternal failure at .*crash_helper\.cpp:\d+:\d+:\nplus de mémoire\n)")))
        << records[0];
}

// The exception is caught right here, so this can run inside the test program. A true condition
// must pass without throwing.
TEST(InternalFailure, ThrowsWithTheLocationAndMessage) {
    EXPECT_NO_THROW(check(true, "never reported"));
    // Passed explicitly so that the expected text can be built from the same location that check()
    // is given.
    const auto where = SourceLocation::current();
    try {
        check(false, "valeur hors limites", where);
        FAIL() << "check(false) returned";
    } catch (const InternalError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("internal failure at ") + where.file_name() + ":" +
                                             std::to_string(where.line()) + ":" + std::to_string(where.column()) +
                                             ":\nvaleur hors limites");
    }
}

}  // namespace
}  // namespace tessaron
