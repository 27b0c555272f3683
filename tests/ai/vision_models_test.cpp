#include "ai/vision_models.h"

#include <gtest/gtest.h>

namespace {

using namespace tessaron::ai;

TEST(VisionModels, NamesThatCanReadImages) {
    struct Case {
        const char* name;
        bool vision;
    };
    const Case cases[] = {
        {"LLaVA:7B", true},
        {"qwen2.5vl:7b", true},
        {"qwen2.5:7b", true},  // "qwen" admits text-only models too
        {"granite3.2-vision", true},
        {"mistral-small3.1:24b", false},
        {"gemma3:4b", true},
        {"gemma2:9b", false},
        {"gemma:4b", true},
        {"foo-vl", true},
        {"foo-vl2", false},
        {"foo-VL:latest", true},
        {"foo:vl", true},
        {"MOONDREAM", true},
        {"Phi-3V-mini", true},
        {"llama3.2", false},
        {"LLAMA3.2V:11b", true},
        {"", false},
        {"ÉLLAVA", true},
        {"\xff\xfellava", true},  // invalid bytes do not hide the rest of the name
    };
    for (const Case& c : cases) EXPECT_EQ(is_vision_model(c.name), c.vision) << c.name;
}

TEST(VisionModels, UnicodeLowerCasing) {
    EXPECT_EQ(unicode_lower("ÀÉÎÕÜ ÇŒ"), "àéîõü çœ");
    EXPECT_EQ(unicode_lower("ΑΒΓ АБВ"), "αβγ абв");  // beyond Latin: Greek and Cyrillic
    EXPECT_EQ(unicode_lower("Qwen2.5VL"), "qwen2.5vl");
}

TEST(VisionModels, DefaultChoice) {
    const std::vector<ModelInfo> models = {{"mistral:7b", 4}, {"llava:7b", 4}, {"qwen2.5vl:7b", 5}};
    std::string selected;
    choose_default_model(selected, models);
    EXPECT_EQ(selected, "llava:7b");
    // A later listing does not change a selection, even one no longer installed.
    choose_default_model(selected, {{"qwen2.5vl:7b", 5}});
    EXPECT_EQ(selected, "llava:7b");
    std::string none;
    choose_default_model(none, {{"mistral:7b", 4}, {"gemma2:9b", 5}});
    EXPECT_EQ(none, "");
}

}  // namespace
