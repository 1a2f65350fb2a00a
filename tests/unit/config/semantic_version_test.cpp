/*
 * Tests SemanticVersion::parse and toString. parse splits text into three numeric parts, an
 * optional dot-separated pre-release list after "-" and an optional build list after "+". toString
 * prints the version back. Malformed text is refused as InvalidInput with a non-empty message.
 */
#include "host/config/semantic_version.h"

#include <gtest/gtest.h>

#include <string_view>

namespace host::config {
namespace {

TEST(SemanticVersion, ParsesNumbersAndLists) {
    auto plain = SemanticVersion::parse("1.0.0");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->major, 1u);
    EXPECT_EQ(plain->minor, 0u);
    EXPECT_EQ(plain->patch, 0u);
    EXPECT_TRUE(plain->preRelease.empty());
    EXPECT_TRUE(plain->build.empty());

    // The major part is 18446744073709551615, the largest 64-bit value; one more overflows and is
    // refused below.
    auto full = SemanticVersion::parse("18446744073709551615.2.3-alpha.7.x-y+sha.0051.b");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->major, 18446744073709551615u);
    ASSERT_EQ(full->preRelease.size(), 3u);
    // Pre-release identifiers made only of digits are stored as numbers and the rest as strings,
    // so "7" becomes 7 while "x-y" stays text.
    EXPECT_EQ(std::get<std::string>(full->preRelease[0]), "alpha");
    EXPECT_EQ(std::get<std::uint64_t>(full->preRelease[1]), 7u);
    EXPECT_EQ(std::get<std::string>(full->preRelease[2]), "x-y");
    // Build metadata may have leading zeros: it is never compared as a number.
    EXPECT_EQ(full->build, (std::vector<std::string>{"sha", "0051", "b"}));
    // Printing reproduces the parsed text exactly.
    EXPECT_EQ(full->toString(), "18446744073709551615.2.3-alpha.7.x-y+sha.0051.b");
}

TEST(SemanticVersion, RefusesMalformedText) {
    struct Case {
        std::string_view name, text;
    };
    // No blanks are trimmed, and a numeric part or number identifier may not start with 0 unless
    // it is 0 itself. Every identifier must be non-empty, and characters outside the allowed set,
    // such as "_" or a "v" prefix, are refused.
    constexpr Case kCases[] = {
        {"empty", ""},
        {"two parts", "1.0"},
        {"trailing dot", "1.0.0."},
        {"leading zero major", "01.0.0"},
        {"leading zero patch", "1.0.00"},
        {"overflow", "18446744073709551616.0.0"},
        {"sign", "+1.0.0"},
        {"blank", "1.0.0 "},
        {"leading blank", " 1.0.0"},
        {"empty pre-release", "1.0.0-"},
        {"empty pre-release identifier", "1.0.0-alpha..1"},
        {"leading zero pre-release number", "1.0.0-01"},
        {"pre-release number overflow", "1.0.0-18446744073709551616"},
        {"empty build", "1.0.0+"},
        {"empty build identifier", "1.0.0+a..b"},
        {"bad character", "1.0.0-al_pha"},
        {"v prefix", "v1.0.0"},
        {"letters in number", "1.x.0"},
    };
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.name);
        auto parsed = SemanticVersion::parse(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().kind, ErrorKind::InvalidInput);
        EXPECT_FALSE(parsed.error().text.empty());
    }
}

TEST(SemanticVersion, AcceptsAlphanumericIdentifiersThatLookNumeric) {
    // "0a" and "-1" are alphanumeric identifiers, so a leading zero or dash is fine there.
    for (std::string_view text : {"1.0.0-0a", "1.0.0--1", "1.0.0-0", "0.0.0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(SemanticVersion::parse(text));
    }
}

} // namespace
} // namespace host::config
