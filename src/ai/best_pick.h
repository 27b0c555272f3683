#pragma once
// The burst best pick on the AI worker: the burst's first photos decoded from their files,
// sent in one request, and the model's choice read back.
#include <cstdint>
#include <functional>
#include <string>

#include "ai/analysis.h"
#include "ai/ai_types.h"
#include "common/image.h"
#include "common/result.h"

namespace tessaron::ai {

// At most this many photos go in one request; the burst's later photos are neither sent nor changed.
inline constexpr size_t BEST_PICK_MAX = 10;
inline constexpr const char* NOTHING_ENCODED = "Aucune image encodée";
inline constexpr const char* INVALID_ANSWER = "Réponse invalide: ";

// Decodes a photo for the best pick; the default is the loupe preview, else the grid thumbnail.
using PhotoLoader = std::function<Result<RgbaImage>(const std::string& path)>;
Result<RgbaImage> load_for_best_pick(const std::string& path);

std::string burst_label(size_t count);  // "Rafale (N photos)"

// The whole of one BestPick job. The model's "meilleure" must be an integer from 1 to the number
// of photos sent, else the result is an Error and nothing is rejected.
AiResult run_best_pick(HttpClient& client, const BestPickJob& job, const ConsoleOut& console,
                       const PhotoLoader& loader = load_for_best_pick);

}  // namespace tessaron::ai
