// The texture cache: a byte budget, order of use, and every texture released exactly once.
#include "app/ui/texture_cache.h"

#include <gtest/gtest.h>

#include "headless_context.h"

using namespace tessaron;

namespace {

// A texture of `side` × 1 pixels: 4 × side bytes.
Texture make(RecordingTextures& r, const std::string& name, uint32_t side = 1) {
    return r.create(name, RgbaImage{side, 1, std::vector<uint8_t>(static_cast<size_t>(side) * 4, 255)});
}

}  // namespace

TEST(TextureCache, EvictsTheLeastRecentlyUsedToStayWithinItsBytes) {
    RecordingTextures registry;
    {
        TextureCache cache(registry, 12);  // three 1-pixel textures
        for (const char* k : {"a", "b", "c"}) cache.insert(k, make(registry, k));
        EXPECT_EQ(cache.bytes(), 12u);
        ASSERT_NE(cache.use("a"), nullptr);   // b is now the least recently used
        EXPECT_NE(cache.peek("b"), nullptr);  // a peek does not count as a use
        cache.insert("d", make(registry, "d"));
        EXPECT_FALSE(cache.contains("b"));
        EXPECT_EQ(registry.released, std::vector<std::string>{"b"});
        // A texture twice as large pushes out the two least recently used.
        cache.insert("wide", make(registry, "wide", 2));
        EXPECT_EQ(registry.released, (std::vector<std::string>{"b", "c", "a"}));
        EXPECT_TRUE(cache.contains("d") && cache.contains("wide"));
        EXPECT_EQ(cache.bytes(), 12u);
        EXPECT_EQ(cache.use("zz"), nullptr);
    }
    // Destroying the cache released the rest: nothing is left alive.
    EXPECT_TRUE(registry.live.empty());
    EXPECT_EQ(registry.released.size(), 5u);
}

TEST(TextureCache, MakingRoomAndLoweringTheBudgetReleaseBeforeAnythingNewExists) {
    RecordingTextures registry;
    TextureCache cache(registry, 16);
    for (const char* k : {"a", "b", "c", "d"}) cache.insert(k, make(registry, k));
    // Room for 8 bytes is made before the new texture is created: the registry never holds more
    // than the budget.
    ASSERT_TRUE(cache.make_room(8));
    EXPECT_EQ(registry.released, (std::vector<std::string>{"a", "b"}));
    cache.insert("e", make(registry, "e", 2));
    EXPECT_LE(registry.peak_bytes, 16u);
    // Thumbnails took more: the budget shrinks and the oldest go.
    cache.set_budget(9);
    EXPECT_EQ(registry.released, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(cache.bytes(), 8u);
    EXPECT_EQ(registry.live_bytes, 8u);
}

TEST(TextureCache, ATextureLargerThanTheBudgetIsNotKept) {
    RecordingTextures registry;
    TextureCache cache(registry, 8);
    cache.insert("a", make(registry, "a"));
    EXPECT_FALSE(cache.make_room(12));
    EXPECT_TRUE(cache.contains("a")) << "a refused request releases nothing";
    EXPECT_FALSE(cache.insert("huge", make(registry, "huge", 3)));
    EXPECT_FALSE(cache.contains("huge"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_EQ(registry.released, std::vector<std::string>{"huge"});
}

TEST(TextureCache, ReplacingEraseAndClearRelease) {
    RecordingTextures registry;
    TextureCache cache(registry, 8);
    cache.insert("a", make(registry, "a1"));
    cache.insert("b", make(registry, "b"));
    cache.insert("a", make(registry, "a2"));  // replaces a1, evicts nothing
    EXPECT_EQ(registry.released, std::vector<std::string>{"a1"});
    EXPECT_EQ(cache.peek("a")->name, "a2");
    EXPECT_TRUE(cache.contains("b"));
    EXPECT_EQ(cache.bytes(), 8u);
    cache.erase("b");
    cache.erase("not there");
    EXPECT_EQ(registry.released, (std::vector<std::string>{"a1", "b"}));
    EXPECT_EQ(cache.bytes(), 4u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_TRUE(registry.live.empty());
}
