#pragma once
// Starting helper programs (folder picker, default-application opener): found through PATH and
// given an argument vector, never a command line for a shell, so nothing in an argument can change
// what runs. The child's standard input and error go to /dev/null: dialog toolkits print warnings
// there that would otherwise flood ours.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tessaron::platform {

struct StartedChild {
    pid_t pid = -1;
    int stdout_fd = -1;  // read end of the child's standard output, when captured
    int error = 0;       // errno of the failed start (ENOENT: no such program in PATH); 0 on success
};

// Starts argv[0] with `argv`. Without `capture_stdout` the child's output goes to /dev/null.
// `new_session` detaches it from our terminal, for programs that outlive the request.
StartedChild start_program(const std::vector<std::string>& argv, bool capture_stdout, bool new_session);

// Reads `fd` until end of file, then closes it.
std::string read_to_end(int fd);

// Waits until the child has ended but leaves it unreaped, so its pid cannot be reused meanwhile.
void wait_until_ended(pid_t pid);

// Reaps the child, waiting for it if needed: its exit status, or -1 when a signal ended it.
int reap(pid_t pid);

}  // namespace tessaron::platform
