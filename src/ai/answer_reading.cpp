/*
 * Turns the text a model returns into typed values. read_analysis_answer takes a description as
 * plain text, and for the other kinds parses the JSON found in the answer and reads each key
 * through the small typed readers. Those readers fall back to zero or empty text, so only an empty
 * description or unparsable JSON produces an Error.
 */
#include "ai/answer_reading.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ai/ollama_client.h"
#include "xmp/xmp_text.h"

namespace tessaron::ai {

using nlohmann::json;

namespace {

// Returns a pointer into the object, valid only while that object lives. Null for a non-object
// means that an answer such as 3, which is valid JSON, yields a payload of default values rather
// than an error.
const json* find_key(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

uint8_t read_rating(const json& object, const char* key) {
    const json* v = find_key(object, key);
    if (!v || !v->is_number_unsigned()) return 0;
    // The cap is applied in 64 bits before narrowing: 260 becomes 5, whereas casting first would
    // wrap it to 4.
    return static_cast<uint8_t>(std::min<uint64_t>(v->get<uint64_t>(), MAX_RATING));
}

std::string read_text(const json& object, const char* key) {
    const json* v = find_key(object, key);
    if (!v || !v->is_string()) return {};
    return strip_xml_forbidden(v->get_ref<const std::string&>());
}

// The value is not limited to a range here; corrections_to_adjust clamps it when the result is
// applied.
float read_correction(const json& object, const char* key) {
    const json* v = find_key(object, key);
    if (!v || !v->is_number()) return 0.0f;
    return static_cast<float>(v->get<double>());
}

XmpCorrections read_corrections(const json& object) {
    XmpCorrections c;
    c.exposure = read_correction(object, "Exposure2012");
    c.contrast = read_correction(object, "Contrast2012");
    c.highlights = read_correction(object, "Highlights2012");
    c.shadows = read_correction(object, "Shadows2012");
    c.whites = read_correction(object, "Whites2012");
    c.blacks = read_correction(object, "Blacks2012");
    c.clarity = read_correction(object, "Clarity2012");
    c.texture = read_correction(object, "Texture2012");
    c.dehaze = read_correction(object, "Dehaze");
    c.vibrance = read_correction(object, "Vibrance");
    c.saturation = read_correction(object, "Saturation");
    c.temperature = read_correction(object, "Temperature");
    c.tint = read_correction(object, "Tint");
    return c;
}

std::string strip_xml_forbidden(std::string_view text) { return xml_allowed_text(text); }

// The returned view points into the caller's text, which must outlive it. For two spaces, "ab" and
// one space, first is 2 and the last kept position is 3, giving a length of 2.
std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

json parse_answer_json(const std::string& answer) {
    const auto object = extract_json_object(answer);
    // The last argument turns parse exceptions off, so bad input comes back as a discarded value
    // that callers must test before reading keys.
    return json::parse(object ? *object : std::string_view(answer), nullptr, false);
}

AiPayload read_analysis_answer(AnalysisKind kind, const std::string& answer) {
    if (kind == AnalysisKind::Describe) {
        std::string text = strip_xml_forbidden(trim(answer));
        // Trimmed a second time because removing forbidden characters can expose new outer spaces:
        // a control character followed by " hello" passes the first trim unchanged and becomes "
        // hello" after cleaning.
        if (trim(text).empty()) return payload::Error{EMPTY_ANSWER};
        return payload::Description{std::string(trim(text))};
    }
    const json j = parse_answer_json(answer);
    if (j.is_discarded()) return payload::Error{PARSE_FAILED + answer};
    switch (kind) {
        case AnalysisKind::Rate:
            return payload::Rating{read_text(j, "commentaire"), read_rating(j, "artistique"), read_rating(j, "technique"),
                                   read_rating(j, "global")};
        case AnalysisKind::Corrections:
            return payload::Corrections{read_corrections(j)};
        case AnalysisKind::All:
        case AnalysisKind::Describe:
            break;
    }
    // Unlike in the Describe branch, an empty description is accepted here, since the ratings and
    // corrections may still be useful.
    return payload::All{std::string(trim(read_text(j, "description"))), read_text(j, "commentaire"), read_corrections(j),
                        read_rating(j, "artistique"), read_rating(j, "technique"), read_rating(j, "global")};
}

}  // namespace tessaron::ai
