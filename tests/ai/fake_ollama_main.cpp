// The fake Ollama server as a program, for the tests that drive the real window: it lists one
// vision model and answers every chat with a description (or, with "endless", streams pieces
// forever). Runs until it is terminated. Usage: fake_ollama PORT [describe|endless]; PORT 0 takes a
// free port, which the "listening on PORT" line names.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fake_ollama.h"

using namespace fake_ollama;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_ollama PORT [describe|endless]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string mode = argc > 2 ? argv[2] : "describe";
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // taken by sigwait below, in no other thread

    auto made = port == 0 ? std::make_unique<FakeOllama>() : std::make_unique<FakeOllama>(port);
    FakeOllama& server = *made;
    if (!server.running()) {
        std::fprintf(stderr, "port %d is taken\n", port);
        return 3;
    }
    server.on("/api/tags", tags_reply(nlohmann::json::array({model_entry("llava:7b", int64_t{4683087332})})));
    if (mode == "endless")
        server.on("/api/chat", endless_chat_reply(/*silent=*/false, Ms(5)));
    else
        server.on("/api/chat", chat_reply({"Un phare ", "au bord de la mer."}, Ms(50)));
    std::printf("listening on %d\n", server.port());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    return 0;
}
