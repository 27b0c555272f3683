#include "main/crash_report.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

namespace tessaron {

namespace {

// Everything a crash needs is prepared by install_crash_reporter and only read afterwards: the
// signal path may run while the crashing thread holds the allocator's or any other lock, so it
// allocates nothing, locks nothing and uses only async-signal-safe calls (open, write, mkdir...).
constexpr size_t kPathCapacity = 4096;
char g_report_path[kPathCapacity];  // empty: no report file, standard error only

constexpr int kMaxFrames = 128;

// Own stack for the signal handler, so that a stack overflow is reported too.
alignas(16) char g_signal_stack[1 << 16];

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Seconds between 1601-01-01 and 1970-01-01, the epochs of Windows FILETIME and of Unix time.
constexpr int64_t kFiletimeEpochOffset = 11644473600;

void write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // each write of a report ignores its own failure
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

size_t text_length(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// A fixed buffer that text is appended to, silently cut at its capacity.
template <size_t N>
struct FixedText {
    char data[N];
    size_t size = 0;

    void append(const char* s, size_t n) {
        for (size_t i = 0; i < n && size < N; ++i) data[size++] = s[i];
    }
    void append(const char* s) { append(s, text_length(s)); }
    void append_decimal(uint64_t v) {
        char digits[20];
        size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) append(&digits[--n], 1);
    }
    void append_hex(uint64_t v) {
        append("0x");
        for (int shift = 60; shift >= 0; shift -= 4) {
            const char digit = "0123456789abcdef"[(v >> shift) & 0xF];
            append(&digit, 1);
        }
    }
};

// The current time as a Windows FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
uint64_t filetime_now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t intervals = (static_cast<int64_t>(ts.tv_sec) + kFiletimeEpochOffset) * 10'000'000 + ts.tv_nsec / 100;
    return intervals < 0 ? 0 : static_cast<uint64_t>(intervals);
}

// Creates the folders above the report file, one component at a time; errors (mostly "exists")
// are ignored and show up as a failed open.
void create_report_folders() {
    char path[kPathCapacity];
    const size_t size = text_length(g_report_path);
    std::memcpy(path, g_report_path, size + 1);
    size_t last_slash = 0;
    for (size_t i = 0; i < size; ++i)
        if (path[i] == '/') last_slash = i;
    if (last_slash == 0) return;  // no parent folder, or the root
    for (size_t i = 1; i <= last_slash; ++i) {
        if (path[i] != '/') continue;
        path[i] = '\0';
        ::mkdir(path, 0755);
        path[i] = '/';
    }
}

// Appends one record to the report and echoes the crash text to standard error. `text` ends with
// its line end. Async-signal-safe once backtrace() has been called once (see install).
void write_record(const char* text, size_t text_size) {
    const int saved_errno = errno;
    if (g_report_path[0] != '\0') {
        create_report_folders();
        const int fd = ::open(g_report_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            FixedText<96> header;
            header.append("=== panic at SystemTime { intervals: ");
            header.append_decimal(filetime_now());
            header.append(" } ===\n");
            write_all(fd, header.data, header.size);
            write_all(fd, text, text_size);
            void* frames[kMaxFrames];
            const int depth = ::backtrace(frames, kMaxFrames);
            ::backtrace_symbols_fd(frames, depth, fd);
            write_all(fd, "\n", 1);
            ::close(fd);
        }
    }
    write_all(STDERR_FILENO, text, text_size);
    errno = saved_errno;
}

void report_text(std::string text) {
    text += '\n';
    write_record(text.data(), text.size());
}

void report_internal_failure(const std::string& text) { report_text(text); }

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void restore_default_action(int sig) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
    FixedText<128> text;
    text.append("fatal signal ");
    text.append(signal_name(sig));
    text.append(" (");
    text.append_decimal(static_cast<uint64_t>(sig));
    text.append(")");
    // The address is only meaningful when the kernel raised the signal for a faulting instruction.
    if (sig != SIGABRT && info && info->si_code > 0) {
        text.append(", fault address ");
        text.append_hex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    text.append("\n");
    write_record(text.data, text.size);
    // Then the signal's normal course: its default action ends the process. The signal stays
    // blocked until this handler returns; a faulting instruction simply faults again.
    restore_default_action(sig);
    ::raise(sig);
}

std::string current_exception_type_name() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "of unknown type";
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type->name();
    std::free(demangled);
    return name;
}

[[noreturn]] void on_terminate() {
    bool already_reported = false;
    std::string text;
    if (std::exception_ptr escaped = std::current_exception()) {
        text = "uncaught exception " + current_exception_type_name();
        try {
            std::rethrow_exception(escaped);
        } catch (const InternalError&) {
            already_reported = true;  // internal_failure wrote its record before throwing
        } catch (const std::exception& e) {
            if (e.what() && *e.what()) text += std::string(":\n") + e.what();
        } catch (...) {
        }
    } else {
        text = "terminate called without an active exception";
    }
    if (!already_reported) report_text(std::move(text));
    // abort() raises SIGABRT: one record per crash, so the signal handler must not write another.
    restore_default_action(SIGABRT);
    std::abort();
}

}  // namespace

void install_crash_reporter(const std::filesystem::path& report_path) {
    const std::string& native = report_path.native();
    if (!native.empty() && native.size() < kPathCapacity && native.find('\0') == std::string::npos)
        std::memcpy(g_report_path, native.c_str(), native.size() + 1);
    else
        g_report_path[0] = '\0';  // unusable path: crash texts still reach standard error

    // The first backtrace() loads the unwinder, which allocates: do it now, not in a handler.
    void* frames[1];
    ::backtrace(frames, 1);

    std::set_terminate(on_terminate);
    set_internal_failure_reporter(report_internal_failure);

    stack_t signal_stack{};
    signal_stack.ss_sp = g_signal_stack;
    signal_stack.ss_size = sizeof g_signal_stack;
    ::sigaltstack(&signal_stack, nullptr);

    struct sigaction action{};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) ::sigaction(sig, &action, nullptr);
}

}  // namespace tessaron
