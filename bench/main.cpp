/*
 * Looks up the first argument in a table of commands filled by namespace-scope Registrar objects,
 * runs the match with the remaining arguments and returns its result as the exit status.
 */
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench.h"
#include "common/allocator.h"

namespace bench {

namespace {

struct Entry {
    std::string usage;
    Command run;
};

// The function-local static is built on first use, so a Registrar in another source file can add
// to it whatever the initialization order.
std::map<std::string, Entry>& commands() {
    static std::map<std::string, Entry> m;
    return m;
}

}  // namespace

Registrar::Registrar(std::string name, std::string usage, Command run) {
    commands().emplace(std::move(name), Entry{std::move(usage), std::move(run)});
}

}  // namespace bench

int main(int argc, char** argv) {
    if (argc < 2 || !bench::commands().count(argv[1])) {
        std::fprintf(stderr, "usage: tessaron-bench COMMAND ARGS...\n");
        for (const auto& [name, e] : bench::commands()) std::fprintf(stderr, "  %s %s\n", name.c_str(), e.usage.c_str());
        return 2;
    }
    // The same allocator set-up as the program, so the figures are the program's.
    tessaron::tune_allocator_for_pictures();
    std::vector<std::string> args(argv + 2, argv + argc);
    return bench::commands().at(argv[1]).run(args);
}
