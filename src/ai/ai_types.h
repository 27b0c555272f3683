#pragma once
// The messages between the frame loop and the AI worker: jobs in, results and console lines out.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaron::ai {

enum class AnalysisKind : uint8_t { Describe = 0, Rate = 1, Corrections = 2, All = 3 };

// One photo to analyse; the image is prepared on the GUI thread at submission (encode_for_ai).
struct AnalyzeJob {
    std::string path;
    std::string image_b64;
    AnalysisKind kind = AnalysisKind::Describe;
    std::string model;
};

// The photos of one burst, in burst order, decoded from their files on the worker.
struct BestPickJob {
    std::vector<std::string> paths;
    std::string model;
    uint32_t max_side = 0;
};

using AiJob = std::variant<AnalyzeJob, BestPickJob>;

// Develop corrections in Camera Raw terms, in the order of their keys: "Exposure2012",
// "Contrast2012", "Highlights2012", "Shadows2012", "Whites2012", "Blacks2012", "Clarity2012",
// "Texture2012", "Dehaze", "Vibrance", "Saturation", "Temperature", "Tint".
struct XmpCorrections {
    float exposure = 0;
    float contrast = 0;
    float highlights = 0;
    float shadows = 0;
    float whites = 0;
    float blacks = 0;
    float clarity = 0;
    float texture = 0;
    float dehaze = 0;
    float vibrance = 0;
    float saturation = 0;
    float temperature = 0;
    float tint = 0;
    bool operator==(const XmpCorrections&) const = default;
};

namespace payload {

struct Description {
    std::string text;
};
struct Rating {
    std::string comment;
    uint8_t artistic = 0;
    uint8_t technical = 0;
    uint8_t overall = 0;
};
struct Corrections {
    XmpCorrections values;
};
struct All {
    std::string description;
    std::string comment;
    XmpCorrections corrections;
    uint8_t artistic = 0;
    uint8_t technical = 0;
    uint8_t overall = 0;
};
struct BestPick {
    std::string best;                // the chosen photo
    std::vector<std::string> burst;  // the photos considered (at most BEST_PICK_MAX), burst order
    std::string message;             // the model's reason and its mark: "… (★4)"
};
struct Error {
    std::string text;
};

}  // namespace payload

using AiPayload = std::variant<payload::Description, payload::Rating, payload::Corrections, payload::All,
                               payload::BestPick, payload::Error>;

struct AiResult {
    std::string path;    // the photo the result belongs to (the chosen one for a best pick)
    std::string prompt;  // the prompt sent
    std::string answer;  // the model's whole answer; empty when the request failed
    AiPayload payload;
};

// One line of the AI console: a job's first message opens it, its streamed messages update it and
// its final one (not pending, with a duration) closes it.
struct ConsoleMessage {
    std::string time;  // UTC time of day the job started, "HH:MM:SS"
    std::string file;  // the photo's file name, or the burst label
    std::string prompt;
    std::string response;
    std::optional<uint64_t> duration_ms;
    bool is_error = false;
    bool pending = false;
    // The photo the job is about (a burst's first photo), so that the application can tell a
    // job of a folder it has left.
    std::string path{};
};

}  // namespace tessaron::ai
