// Crashes on request, so that the crash reporter can be watched from outside.
// Usage: tessaron_crash_helper REPORT_PATH MODE [ARGUMENT]
//   check MESSAGE            failed internal check on the main thread (prints its location first)
//   exception MESSAGE        std::runtime_error escaping main
//   foreign                  an int escaping main
//   segv                     write to an inaccessible page (prints the page address first)
//   stack_overflow           unbounded recursion
//   abort                    std::abort()
//   raise SIGNAL_NUMBER      raise(SIGNAL_NUMBER)
//   worker_caught MESSAGE    failed check on a thread that catches it; prints "caught: <text>", exits 0
//   worker_uncaught MESSAGE  failed check on a thread that does not catch it
#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "main/crash_report.h"

namespace {

volatile bool g_bottom = false;  // never set: keeps the compiler from seeing an endless recursion

[[gnu::noinline]] unsigned long dive(unsigned long depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (g_bottom) return depth;
    return dive(depth + 1) + static_cast<unsigned long>(frame[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    tessaron::install_crash_reporter(argv[1]);
    const std::string_view mode = argv[2];
    const std::string argument = argc > 3 ? argv[3] : "";

    if (mode == "check") {
        const auto where = tessaron::SourceLocation::current();
        std::printf("%s:%u:%u\n", where.file_name(), static_cast<unsigned>(where.line()),
                    static_cast<unsigned>(where.column()));
        std::fflush(stdout);
        tessaron::check(false, argument, where);
    } else if (mode == "exception") {
        throw std::runtime_error(argument);
    } else if (mode == "foreign") {
        throw 42;
    } else if (mode == "segv") {
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::printf("0x%016lx\n", reinterpret_cast<unsigned long>(page));
        std::fflush(stdout);
        *static_cast<volatile int*>(page) = 1;
    } else if (mode == "stack_overflow") {
        return static_cast<int>(dive(0));
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "raise") {
        std::raise(std::atoi(argument.c_str()));
    } else if (mode == "worker_caught") {
        std::string caught;
        std::thread([&] {
            try {
                tessaron::check(false, argument);
            } catch (const tessaron::InternalError& e) {
                caught = e.what();
            }
        }).join();
        std::printf("caught: %s\n", caught.c_str());
        return 0;
    } else if (mode == "worker_uncaught") {
        std::thread([&] { tessaron::check(false, argument); }).join();
    }
    return 3;
}
