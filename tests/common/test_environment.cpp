// Every test process gets a home of its own. Before main, HOME, XDG_CACHE_HOME, XDG_STATE_HOME and
// TMPDIR are pointed at a fresh folder (XDG_CONFIG_HOME and XDG_DATA_HOME are unset, so they fall
// under that HOME), so nothing a test does reaches the user's ~/.cache/tessaron or crash report,
// and every testkit::TempDir lands inside it.
//
// The folder is removed once the process is gone, by a small keeper process forked here. Removing
// it at exit from within would race with work a test cannot wait for: the decode workers are
// detached threads that finish the photo they started after their folder was closed, and they may
// write its thumbnail into the cache (and re-create the folders leading to it) while the process
// is already exiting. Once the process has ended nothing can write any more. The keeper keeps the
// process's standard output and error open until it is done, so CTest, which waits for them to
// close, counts the test as finished only after the folder is gone.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

void remove_tree(const fs::path& root) {
    std::error_code ec;
    // Tests make folders read-only; give write permission back first so that they can be removed.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2) && !it->is_symlink(e2))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e2);
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

// Waits until every copy of the pipe's write end is closed (the test process and anything it
// forked have ended), then removes the folder.
[[noreturn]] void keep(int read_end, const fs::path& root) {
    // An interrupt from the terminal reaches the whole process group: outlive it to clean up.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    char byte;
    while (read(read_end, &byte, 1) != 0) {
        // EINTR or a stray byte: keep waiting for the end of file.
    }
    remove_tree(root);
    _exit(0);
}

bool make_folder(const fs::path& p) {
    std::error_code ec;
    return fs::create_directory(p, ec);
}

struct ProcessHome {
    ProcessHome() {
        const char* tmp = getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaron-test-process-XXXXXX";
        if (!mkdtemp(templ.data())) {
            perror("test environment: cannot make a temporary folder");
            _exit(70);
        }
        const fs::path root = templ;
        for (const char* sub : {"home", "cache", "state", "tmp"}) {
            if (!make_folder(root / sub)) {
                perror("test environment: cannot make a temporary folder");
                _exit(70);
            }
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            perror("test environment: pipe");
            _exit(70);
        }
        // Static construction runs before any test starts a thread, so forking here is safe.
        const pid_t pid = fork();
        if (pid < 0) {
            perror("test environment: fork");
            _exit(70);
        }
        if (pid == 0) {
            close(fds[1]);
            keep(fds[0], root);
        }
        close(fds[0]);
        // fds[1] stays open, unnamed, for the life of the process; close-on-exec keeps it out of
        // the programs the tests start, so only this process's end releases the keeper.
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
};

const ProcessHome process_home;

}  // namespace
