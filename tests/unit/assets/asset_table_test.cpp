#include "host/assets/asset_table.h"

#include "host/assets/brotli_stream.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace host::assets {
namespace {

std::vector<unsigned char> compressed(std::string_view text, int quality = 5) {
    std::vector<unsigned char> stream(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = stream.size();
    EXPECT_TRUE(BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<uint8_t const*>(text.data()), &size, stream.data()));
    stream.resize(size);
    return stream;
}

std::string asText(MallocBuffer const& buffer) {
    return {reinterpret_cast<char const*>(buffer.data()), buffer.size()};
}

// The decoder grows its output from the compressed length through 4096-byte windows; sizes around the
// window and far beyond the compressed length (text that compresses well) are where growing goes wrong.
TEST(DecodeBrotliStream, RoundTripsAcrossWindowAndGrowthBoundaries) {
    std::mt19937 random(7);
    auto noise = [&](std::size_t size) {
        std::string bytes(size, '\0');
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        return bytes;
    };
    struct Case {
        std::string name;
        std::string content;
    };
    Case const cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"window less one", noise(4095)},
        {"window", noise(4096)},
        {"window plus one", noise(4097)},
        {"highly compressible, many times the stream", std::string(3 << 20, 'a')},
        {"incompressible megabyte", noise(1 << 20)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decodeBrotliStream(compressed(c.content));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), c.content.size());
        EXPECT_TRUE(asText(*decoded) == c.content);
    }
}

TEST(DecodeBrotliStream, GivesNothingForStreamsThatDoNotDecode) {
    std::string const text = "const answer = 42; // " + std::string(20000, 'x');
    std::vector<unsigned char> const good = compressed(text);
    auto cut = good;
    cut.resize(good.size() / 2);
    auto lastByteMissing = good;
    lastByteMissing.resize(good.size() - 1);
    auto trailing = good;
    trailing.push_back(0);
    struct Case {
        std::string_view name;
        std::vector<unsigned char> stream;
    };
    Case const cases[] = {
        {"empty input", {}},
        {"not brotli", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"cut in half", cut},
        {"last byte missing", lastByteMissing},
        {"bytes after the end of the stream", trailing},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeBrotliStream(c.stream));
    }
    EXPECT_TRUE(decodeBrotliStream(good));
}

TEST(AssetTable, LooksUpKeysByExactBytesAndDecodesEachTime) {
    auto table = AssetTable::create({
        StoredAsset{"/index.html", compressed("<!DOCTYPE html>")},
        StoredAsset{"/Assets/a.js", compressed("upper")},
        StoredAsset{"/assets/a.js", compressed("lower")},
        StoredAsset{"/assets/a.js.map", compressed("map")},
    });
    ASSERT_TRUE(table);
    struct Case {
        std::string_view name, key;
        std::optional<std::string_view> body;
    };
    constexpr Case kCases[] = {
        {"exact", "/assets/a.js", "lower"},
        {"letter case differs", "/Assets/a.js", "upper"},
        {"longer key shares the prefix", "/assets/a.js.map", "map"},
        {"prefix of a key", "/assets/a", std::nullopt},
        {"without leading slash", "assets/a.js", std::nullopt},
        {"trailing slash", "/assets/a.js/", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.name);
        auto body = table->get(c.key);
        ASSERT_EQ(body.has_value(), c.body.has_value());
        if (body) {
            EXPECT_EQ(asText(*body), *c.body);
        }
    }
    // No cache: each call hands out a buffer of its own.
    auto first = table->get("/index.html");
    auto second = table->get("/index.html");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->data(), second->data());

    // Entries come in ascending byte order: upper-case letters sort before lower-case ones.
    std::vector<std::string_view> keys;
    for (auto const& entry : table->entries())
        keys.push_back(entry.key);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"/Assets/a.js", "/assets/a.js", "/assets/a.js.map", "/index.html"}));
}

TEST(AssetTable, RefusesAKeyGivenTwice) {
    auto table = AssetTable::create({StoredAsset{"/a.js", compressed("1")}, StoredAsset{"/a.js", compressed("2")}});
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(table.error().text, std::string(kDuplicateAssetKeyText) + "/a.js");
}

TEST(AssetTable, CspHashesAreTheScriptHashesThenThePagesOwn) {
    std::vector<std::string> const scripts = {"'sha256-a'", "'sha256-b'"};
    auto table = AssetTable::create({StoredAsset{"/index.html", compressed("<p>")}}, scripts,
                                    PageHashes{{"/index.html", {"'sha256-inline'"}}});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->cspHashes("/index.html"), (std::vector<CspHash>{{CspHashKind::Script, "'sha256-a'"},
                                                                     {CspHashKind::Script, "'sha256-b'"},
                                                                     {CspHashKind::Script, "'sha256-inline'"}}));
    EXPECT_EQ(table->cspHashes("/other.html"),
              (std::vector<CspHash>{{CspHashKind::Script, "'sha256-a'"}, {CspHashKind::Script, "'sha256-b'"}}));
}

TEST(AssetTable, KeepsItsEntriesValidWhenMoved) {
    // Short keys live inside the string object; a table whose views pointed there would dangle after a move.
    auto built = AssetTable::create({StoredAsset{"/a", compressed("one")}, StoredAsset{"/b", compressed("two")}});
    ASSERT_TRUE(built);
    AssetTable moved = std::move(*built);
    AssetTable table = std::move(moved);
    auto body = table.get("/b");
    ASSERT_TRUE(body);
    EXPECT_EQ(asText(*body), "two");
    EXPECT_EQ(table.entries().front().key, "/a");
}

} // namespace
} // namespace host::assets
