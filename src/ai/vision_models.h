#pragma once
// Which installed models can read images, and which one is chosen when none is.
#include <string>
#include <string_view>
#include <vector>

#include "ai/ollama_client.h"

namespace tessaron::ai {

// Lower-cases a UTF-8 text with the C library's wide-character mapping (towlower in the C.UTF-8
// locale), so that any script's capitals match, not only ASCII ones. Invalid UTF-8 is replaced
// (U+FFFD) first.
std::string unicode_lower(std::string_view text);

// True when the lower-cased name contains one of the known vision model families ("llava",
// "qwen", "vision"…), ends with "-vl", or contains "-vl:" or ":vl". The tag after the colon
// counts like the rest.
bool is_vision_model(std::string_view name);

// When `selected` is empty: the first vision model of `models` in server order (or still empty
// when none is one). A selection is never changed, even when its model is no longer installed.
void choose_default_model(std::string& selected, const std::vector<ModelInfo>& models);

}  // namespace tessaron::ai
