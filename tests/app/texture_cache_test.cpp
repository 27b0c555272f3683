// The texture recency cache: capacity, order of use, and every texture released exactly once.
#include "app/ui/texture_cache.h"

#include <gtest/gtest.h>

#include "headless_context.h"

using namespace tessaron;

namespace {

Texture make(RecordingTextures& r, const std::string& name) { return r.create(name, RgbaImage{1, 1, {0, 0, 0, 255}}); }

}  // namespace

TEST(TextureCache, EvictsTheLeastRecentlyUsedAndReleasesIt) {
    RecordingTextures registry;
    {
        TextureCache cache(registry, 3);
        for (const char* k : {"a", "b", "c"}) cache.insert(k, make(registry, k));
        ASSERT_NE(cache.use("a"), nullptr);   // b is now the least recently used
        EXPECT_NE(cache.peek("b"), nullptr);  // a peek does not count as a use
        cache.insert("d", make(registry, "d"));
        EXPECT_EQ(cache.size(), 3u);
        EXPECT_FALSE(cache.contains("b"));
        EXPECT_EQ(registry.released, std::vector<std::string>{"b"});
        cache.insert("e", make(registry, "e"));
        EXPECT_FALSE(cache.contains("c"));
        EXPECT_TRUE(cache.contains("a") && cache.contains("d") && cache.contains("e"));
        EXPECT_EQ(cache.use("zz"), nullptr);
    }
    // Destroying the cache released the rest: nothing is left alive.
    EXPECT_TRUE(registry.live.empty());
    EXPECT_EQ(registry.released.size(), 5u);
}

TEST(TextureCache, ReplacingEraseAndClearRelease) {
    RecordingTextures registry;
    TextureCache cache(registry, 2);
    cache.insert("a", make(registry, "a1"));
    cache.insert("b", make(registry, "b"));
    cache.insert("a", make(registry, "a2"));  // replaces a1, evicts nothing
    EXPECT_EQ(registry.released, std::vector<std::string>{"a1"});
    EXPECT_EQ(cache.peek("a")->name, "a2");
    EXPECT_TRUE(cache.contains("b"));
    cache.erase("b");
    cache.erase("not there");
    EXPECT_EQ(registry.released, (std::vector<std::string>{"a1", "b"}));
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_TRUE(registry.live.empty());
}
