#pragma once
// Where the Ollama server is and how long each kind of exchange may take. The program always uses
// the constants below; the tests and the benchmark point the same code at a fake server on another
// loopback port with short time limits, which is why every client takes these as parameters.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace tessaron::ai {

// Plain HTTP on the IPv4 loopback address: photos and prompts never leave the machine.
inline constexpr const char* OLLAMA_BASE = "http://127.0.0.1:11434";

inline constexpr std::chrono::milliseconds PROBE_TIMEOUT{2'000};
inline constexpr std::chrono::milliseconds MODEL_LIST_TIMEOUT{5'000};
inline constexpr std::chrono::milliseconds CHAT_TIMEOUT{300'000};
inline constexpr std::chrono::milliseconds PULL_TIMEOUT{3'600'000};

// One client's settings: the server address (no path) and the total time allowed for one request
// (connecting, sending and receiving). `cancel`, when given and set, ends a transfer in progress
// within about a second, so that closing the window never waits on a long answer.
struct ClientSettings {
    std::string base = OLLAMA_BASE;
    std::chrono::milliseconds timeout{CHAT_TIMEOUT};
    std::shared_ptr<const std::atomic<bool>> cancel;
};

// The four kinds of exchange with their time limits, against one server.
struct OllamaEndpoint {
    std::string base = OLLAMA_BASE;
    std::chrono::milliseconds probe_timeout{PROBE_TIMEOUT};
    std::chrono::milliseconds list_timeout{MODEL_LIST_TIMEOUT};
    std::chrono::milliseconds chat_timeout{CHAT_TIMEOUT};
    std::chrono::milliseconds pull_timeout{PULL_TIMEOUT};

    ClientSettings probe() const { return {base, probe_timeout, nullptr}; }
    ClientSettings list() const { return {base, list_timeout, nullptr}; }
    ClientSettings chat() const { return {base, chat_timeout, nullptr}; }
    ClientSettings pull() const { return {base, pull_timeout, nullptr}; }
};

}  // namespace tessaron::ai
