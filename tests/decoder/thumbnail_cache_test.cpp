#include <gtest/gtest.h>

#include "decoder/path_text.h"
#include "decoder/thumbnail_cache.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using tessaron::decoder::thumbnail_cache_hash;
using tessaron::decoder::thumbnail_cache_key;
using tessaron::decoder::thumbnail_cache_path;

TEST(ThumbnailCache, HashIsSipHash13WithZeroKeysOverKeyAndTerminator) {
    // Reference values: CPython's bytes hash with PYTHONHASHSEED=0 is SipHash-1-3 with zero keys;
    // each string was hashed with the 0xFF byte appended.
    const std::pair<const char*, uint64_t> cases[] = {
        {"", 0x30406ea523c53defULL},
        {"a", 0x719b50b9a4f0e9f3ULL},
        {"abcdefg", 0x2295ef44bd078ae9ULL},  // with the terminator: exactly one 8-byte block
        {"abcdefgh", 0x5cd7657fa7f96c16ULL},
        {"C:/Photos/IMG_0001.JPG", 0x5183c4d8ba4116f8ULL},
    };
    for (const auto& [key, want] : cases) EXPECT_EQ(thumbnail_cache_hash(key), want) << '"' << key << '"';
}

TEST(ThumbnailCache, KeyTurnsBackslashesIntoSlashesAndKeepsCase) {
    EXPECT_EQ(thumbnail_cache_key("C:\\Photos\\IMG_0001.JPG"), "C:/Photos/IMG_0001.JPG");
    EXPECT_EQ(thumbnail_cache_hash(thumbnail_cache_key("C:\\Photos\\IMG_0001.JPG")),
              thumbnail_cache_hash(thumbnail_cache_key("C:/Photos/IMG_0001.JPG")));
    EXPECT_NE(thumbnail_cache_hash(thumbnail_cache_key("C:/Photos/IMG_0001.JPG")),
              thumbnail_cache_hash(thumbnail_cache_key("C:/photos/img_0001.jpg")));
    // Bytes that are not UTF-8 become U+FFFD in the key.
    EXPECT_EQ(thumbnail_cache_key("/p/a\xFF.jpg"), "/p/a\xEF\xBF\xBD.jpg");
}

TEST(ThumbnailCache, PathLayout) {
    testkit::TempDir tmp;
    testkit::ScopedEnv cache_home("XDG_CACHE_HOME", tmp.path().string());
    const fs::path base = tmp.path() / "tessaron" / "v3";
    EXPECT_EQ(thumbnail_cache_path("/home/ana/Photos/IMG_0001.JPG"), base / "45" / "45443e9d8eb8192d_IMG_0001.JPG.jpg");
    // the same path in other letter case is another photo, with another file
    EXPECT_NE(thumbnail_cache_path("/home/ana/Photos/IMG_0001.JPG"), thumbnail_cache_path("/home/ana/Photos/img_0001.jpg"));

    // A file name that is not valid text is stored as "img".
    const auto odd = thumbnail_cache_path("/home/ana/Photos/\xFF\xFE.jpg");
    ASSERT_TRUE(odd.has_value());
    const std::string odd_name = odd->filename().string();
    EXPECT_EQ(odd_name.size(), 16u + 1u + 3u + 4u);
    EXPECT_EQ(odd_name.substr(16), "_img.jpg");
    EXPECT_EQ(odd->parent_path().filename().string(), odd_name.substr(0, 2));
}

TEST(ThumbnailCache, SlashSpellingsShareOneFileWherePathsUseBothSeparators) {
    testkit::TempDir tmp;
    testkit::ScopedEnv cache_home("XDG_CACHE_HOME", tmp.path().string());
    const auto forward = thumbnail_cache_path("C:/Photos/IMG_0001.JPG");
    const auto backward = thumbnail_cache_path("C:\\Photos\\IMG_0001.JPG");
    ASSERT_TRUE(forward && backward);
    // Same hash, so the same folder and the same leading digits…
    EXPECT_EQ(forward->parent_path(), backward->parent_path());
    EXPECT_EQ(forward->filename().string().substr(0, 17), "5183c4d8ba4116f8_");
    EXPECT_EQ(backward->filename().string().substr(0, 17), "5183c4d8ba4116f8_");
#ifdef _WIN32
    EXPECT_EQ(*forward, *backward);
#else
    // …while on POSIX a backslash is an ordinary file-name character, so the name part differs.
    EXPECT_EQ(forward->filename().string(), "5183c4d8ba4116f8_IMG_0001.JPG.jpg");
#endif
}

TEST(ThumbnailCache, NoCacheFolderMeansNoPath) {
    testkit::ScopedEnv cache_home("XDG_CACHE_HOME", std::nullopt);
    testkit::ScopedEnv home("HOME", std::nullopt);
    EXPECT_FALSE(thumbnail_cache_path("/p/IMG_0001.JPG").has_value());
}

TEST(LowercaseExtension, FollowsTheFileNameRules) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/p/IMG_0001.JPG", "jpg"},
        {"/p/a.b.JpEg", "jpeg"},
        {"/p/shot.NEF", "nef"},
        {"/p/noext", std::nullopt},
        {"/p/.hidden", std::nullopt},   // only dot is the first character
        {"/p/.hidden.CR2", "cr2"},
        {"/p/name.", ""},               // an empty extension is still one
        {"/p/..", std::nullopt},
        {"/p/x.jpg/", "jpg"},           // a trailing separator is passed over
        {"/p/x.jpg/.", "jpg"},
        {"/p.d/file", std::nullopt},    // a dot in a folder name does not count
        {"/p/x.\xFF", std::nullopt},    // not valid text
        {"", std::nullopt},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(tessaron::decoder::lowercase_extension(path), want) << path;
}

}  // namespace
