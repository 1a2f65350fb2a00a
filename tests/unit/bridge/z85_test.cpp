/*
 * Tests Z85 text encoding of byte groups and the invoke key built on it. Encoding maps each 4
 * bytes to 5 characters and refuses other lengths. Decoding reverses it and refuses bad lengths,
 * characters outside the alphabet and groups whose value exceeds 32 bits. InvokeKey::generate
 * fills bytes from a random source, encodes them, and accepts only an exact match of its text.
 */
#include "host/bridge/z85.h"

#include "host/bridge/invoke_key.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace host::bridge {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
    constexpr std::array<std::uint8_t, 8> kBytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    auto text = z85Encode(kBytes);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "HelloWorld");
    auto bytes = z85Decode("HelloWorld");
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), kBytes.begin(), kBytes.end()));
}

TEST(Z85, RoundTripsEdgeGroups) {
    std::vector<std::uint8_t> const inputs[] = {
        {},
        {0, 0, 0, 0},
        {0xFF, 0xFF, 0xFF, 0xFF},
        {0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00},
    };
    for (auto const& input : inputs) {
        auto text = z85Encode(input);
        ASSERT_TRUE(text);
        // Output is five characters per four bytes: 8 bytes give 10 characters, and the empty
        // input gives empty text.
        EXPECT_EQ(text->size(), input.size() / 4 * 5);
        auto back = z85Decode(*text);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, input);
    }
    EXPECT_EQ(*z85Encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
}

TEST(Z85, RefusesBadLengthsAndCharacters) {
    EXPECT_FALSE(z85Encode(std::vector<std::uint8_t>{1, 2, 3}));
    // Four characters is not a multiple of five; the next text has the right length of ten but
    // holds a space.
    EXPECT_FALSE(z85Decode("Hell"));
    EXPECT_FALSE(z85Decode("Hello Worl"));
    EXPECT_FALSE(z85Decode("%%%%%"));  // above 2^32 - 1
}

TEST(InvokeKey, IsTwentyAlphabetCharactersFromTheSource) {
    std::uint8_t next = 0;
    platform_api::RandomSource counting = [&](std::span<std::uint8_t> bytes) -> Result<void> {
        for (auto& byte : bytes)
            byte = next++;
        return {};
    };
    auto first = InvokeKey::generate(counting);
    auto second = InvokeKey::generate(counting);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->text().size(), InvokeKey::kTextLength);
    // The shared counter keeps advancing, so the second key is built from different bytes than the
    // first.
    EXPECT_NE(first->text(), second->text());
    auto decoded = z85Decode(first->text());
    ASSERT_TRUE(decoded);
    // The decoded bytes run 0, 1, 2 and on, so generate encodes the source's bytes unchanged; 20
    // characters decode to 16 bytes.
    for (std::size_t i = 0; i < decoded->size(); ++i)
        EXPECT_EQ((*decoded)[i], i);
    EXPECT_TRUE(first->matches(first->text()));
    // Matching is on the whole text: a 19-character prefix fails, and so does one extra character.
    EXPECT_FALSE(first->matches(first->text().substr(0, 19)));
    EXPECT_FALSE(first->matches(first->text() + "x"));
}

TEST(InvokeKey, ReportsAFailingSource) {
    platform_api::RandomSource failing = [](std::span<std::uint8_t>) -> Result<void> {
        return makeError(ErrorKind::System, "no entropy");
    };
    auto key = InvokeKey::generate(failing);
    ASSERT_FALSE(key);
    // The source's own message is kept after a fixed prefix.
    EXPECT_EQ(key.error().text, "failed to generate invoke key: no entropy");
}

} // namespace
} // namespace host::bridge
