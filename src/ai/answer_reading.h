#pragma once
// Reading a model's answer into values. Models answer loosely, so every key is optional and a
// wrong type reads as zero or empty; ratings saturate at 5 (the prompt asks 1 to 5); texts lose
// the control characters XML 1.0 forbids, since they end up in XMP sidecars.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ai/ai_types.h"

namespace tessaron::ai {

inline constexpr uint8_t MAX_RATING = 5;
inline constexpr const char* PARSE_FAILED = "Parse JSON échoué: ";
inline constexpr const char* EMPTY_ANSWER = "Réponse vide";

// A non-negative integer, capped at 5; anything else (a float such as 4.5, a negative number, a
// text, a missing key, a non-object) is 0.
uint8_t read_rating(const nlohmann::json& object, const char* key);
// The string, cleaned of XML-forbidden characters; empty when missing or not a string.
std::string read_text(const nlohmann::json& object, const char* key);
// Any JSON number as a 32-bit float; 0 otherwise.
float read_correction(const nlohmann::json& object, const char* key);
XmpCorrections read_corrections(const nlohmann::json& object);

// Removes the characters XML 1.0 forbids, by the rule every sidecar text follows
// (xml_allowed_text).
std::string strip_xml_forbidden(std::string_view text);
// Without leading and trailing white space (space, tab, line ends, vertical tab, form feed).
std::string_view trim(std::string_view text);

// The JSON a JSON answer carries: from its first "{" to its last "}", else the whole answer.
// Fails (discarded) when that does not parse.
nlohmann::json parse_answer_json(const std::string& answer);

// The payload of an analysis answer: Description (trimmed; an empty one is an error), Rating,
// Corrections or All; Error "Parse JSON échoué: " + answer when a JSON kind's answer is not JSON.
AiPayload read_analysis_answer(AnalysisKind kind, const std::string& answer);

}  // namespace tessaron::ai
