/*
 * Spawns a program with its standard streams redirected, then lets the caller collect its output
 * and exit status. A successful start hands over a pid to be reaped and, when output is captured,
 * a descriptor that read_to_end consumes and closes. Captured output should be read before
 * waiting, because a child facing a full pipe blocks and cannot end.
 */
#include "platform/linux/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tessaron::platform {

StartedChild start_program(const std::vector<std::string>& argv, bool capture_stdout, bool new_session) {
    StartedChild child;
    if (argv.empty()) {
        child.error = EINVAL;
        return child;
    }
    int out_pipe[2] = {-1, -1};
    // Close-on-exec, so that a program started meanwhile from another thread never holds the write
    // end open (we would wait for end of file forever); dup2 onto fd 1 clears the flag for our child.
    if (capture_stdout && ::pipe2(out_pipe, O_CLOEXEC) != 0) {
        child.error = errno;
        return child;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (capture_stdout)
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // The child starts with no blocked signals and the usual actions, whatever this thread uses.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so these are put back to their default action
    // explicitly.
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (new_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow from argv's strings, which outlive the spawn call; the list must end
    // with a null.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    // The error number is the return value here, not errno.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or read_to_end would never see end of file.
    if (capture_stdout) ::close(out_pipe[1]);
    if (rc != 0) {
        if (capture_stdout) ::close(out_pipe[0]);
        child.error = rc;
        return child;
    }
    child.pid = pid;
    child.stdout_fd = capture_stdout ? out_pipe[0] : -1;
    return child;
}

std::string read_to_end(int fd) {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // End of file and read errors both stop here, so a failed read returns what had
            // arrived so far.
            break;
        }
    }
    ::close(fd);
    return out;
}

void wait_until_ended(pid_t pid) {
    siginfo_t info;
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

// An exit with status 3 gives 3. A failed waitpid also gives -1, except when a signal merely
// interrupted it, which is retried.
int reap(pid_t pid) {
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) break;
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tessaron::platform
