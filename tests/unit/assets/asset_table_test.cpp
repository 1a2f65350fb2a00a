/*
 * Tests the brotli stream decoder and the AssetTable built on it. compressed makes streams with
 * libbrotli's one-shot encoder. decodedSizeOf reads the size a stream yields. decodeBrotliStream
 * decodes into a block of a stated size and fails unless the stream yields exactly that many
 * bytes. AssetTable::create takes key and stream pairs, refuses a repeated key and records each
 * entry's decoded size; get decodes a fresh copy on every lookup, and cspHashes puts the shared
 * script hashes before a page's own.
 */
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

// Quality 5 with a 22-bit window. The output buffer is the encoder's worst-case bound plus slack,
// and it is cut down to the size the encoder reports.
std::vector<unsigned char> compressed(std::string_view text, int quality = 5) {
    std::vector<unsigned char> stream(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = stream.size();
    EXPECT_TRUE(BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<uint8_t const*>(text.data()), &size, stream.data()));
    stream.resize(size);
    return stream;
}

// Copies decoded bytes into a string so they can be compared and printed.
std::string asText(MallocBuffer const& buffer) {
    return {reinterpret_cast<char const*>(buffer.data()), buffer.size()};
}

// The decoder writes into a block of the recorded size in one pass; sizes around the sizes of libbrotli's
// own buffers and far beyond the compressed length (text that compresses well) are where that goes wrong.
TEST(DecodeBrotliStream, RoundTripsIntoABlockOfTheExactSize) {
    // The fixed seed makes the noise, and so every stream, the same on each run.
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
        {"4095 bytes", noise(4095)},
        {"4096 bytes", noise(4096)},
        {"4097 bytes", noise(4097)},
        {"highly compressible, many times the stream", std::string(3 << 20, 'a')},
        {"longer than the window", std::string(5 << 20, 'b') + noise(70000)},
        {"incompressible megabyte", noise(1 << 20)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const stream = compressed(c.content);
        EXPECT_EQ(decodedSizeOf(stream), c.content.size());
        auto decoded = decodeBrotliStream(stream, c.content.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), c.content.size());
        EXPECT_TRUE(asText(*decoded) == c.content);
        // A recorded size that is not the content's means the stream is not the one that was stored.
        EXPECT_FALSE(decodeBrotliStream(stream, c.content.size() + 1));
        if (!c.content.empty()) {
            // Guarded because size - 1 would wrap around for the empty case.
            EXPECT_FALSE(decodeBrotliStream(stream, c.content.size() - 1));
        }
    }
}

TEST(DecodeBrotliStream, GivesNothingForStreamsThatDoNotDecode) {
    std::string const text = "const answer = 42; // " + std::string(20000, 'x');
    std::vector<unsigned char> const good = compressed(text);
    // Three damaged copies of one good stream: its first half, all but its last byte, and one zero
    // byte added after its end.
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
        EXPECT_FALSE(decodeBrotliStream(c.stream, text.size()));
        // decodedSizeOf rejects the same streams, so no size is recorded for a stream that will
        // not decode.
        EXPECT_FALSE(decodedSizeOf(c.stream));
    }
    // The undamaged stream still decodes, so each failure above comes from its damage alone.
    EXPECT_TRUE(decodeBrotliStream(good, text.size()));
}

TEST(AssetTable, LooksUpKeysByExactBytesAndDecodesEachTime) {
    // Keys that differ only in letter case, or where one is a prefix of another, show that lookup
    // neither folds case nor matches prefixes.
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
    // Different data pointers show two separate buffers, which equal bytes alone would not.
    EXPECT_NE(first->data(), second->data());

    // Entries come in ascending byte order: upper-case letters sort before lower-case ones.
    // Each carries the size its stream decodes to, measured when the table was built.
    std::vector<std::string_view> keys;
    std::vector<std::size_t> sizes;
    for (auto const& entry : table->entries()) {
        keys.push_back(entry.key);
        sizes.push_back(entry.decodedSize);
    }
    EXPECT_EQ(keys, (std::vector<std::string_view>{"/Assets/a.js", "/assets/a.js", "/assets/a.js.map", "/index.html"}));
    // Decoded lengths: "upper" and "lower" are 5 bytes, "map" is 3 and "<!DOCTYPE html>" is 15.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 5, 3, 15}));
}

TEST(AssetTable, RefusesAKeyGivenTwice) {
    auto table = AssetTable::create({StoredAsset{"/a.js", compressed("1")}, StoredAsset{"/a.js", compressed("2")}});
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().kind, ErrorKind::InvalidInput);
    // The message is the shared prefix followed by the repeated key.
    EXPECT_EQ(table.error().text, std::string(kDuplicateAssetKeyText) + "/a.js");
}

TEST(AssetTable, CspHashesAreTheScriptHashesThenThePagesOwn) {
    std::vector<std::string> const scripts = {"'sha256-a'", "'sha256-b'"};
    // The script hashes apply to every page, while PageHashes adds hashes only under its own key,
    // so a page with no entry gets just the shared two.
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
