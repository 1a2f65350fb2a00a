/*
 * Checks ShellOpenPattern::admits against the fixed expression in kPatternText. A table of
 * addresses covers schemes, the word character after the prefix, NULs and line ends. Two more
 * tests pin the exact text and check that a copied pattern answers alike on several threads.
 */
#include "host/security/shell_open_pattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace host::security {
namespace {

struct AddressCase {
    char const* name;
    std::string_view address;
    bool admitted;
};

constexpr AddressCase kAddressCases[] = {
    {"https with one letter", "https://a", false},
    {"https with two letters", "https://ab", true},
    {"http with two letters", "http://ab", true},
    {"ordinary web address", "https://example.com/path?q=1#f", true},
    {"mailto with one letter", "mailto:a", false},
    {"mailto with two letters", "mailto:ab", true},
    {"tel with two digits", "tel:12", true},
    {"tel with one digit", "tel:1", false},
    {"tel with a plus sign first", "tel:+4912", false},
    {"capital scheme", "HTTPS://example.com", false},
    {"mixed-case scheme", "Https://example.com", false},
    {"file transfer scheme", "ftp://example.com", false},
    {"local file scheme", "file:///etc/passwd", false},
    {"script scheme", "javascript:alert(1)", false},
    {"data scheme", "data:text/html,hi", false},
    {"custom scheme", "steam://run/1", false},
    {"empty address", "", false},
    {"prefix alone", "https://", false},
    {"space after the prefix", "https:// ab", false},
    {"slash after the prefix", "https:///ab", false},
    {"dash after the prefix", "https://-ab", false},
    {"dot after the prefix", "https://.ab", false},
    {"no-break space after the prefix", "https://\u00A0ab", false},
    {"leading space", " https://ab", false},
    {"prefix later in the text", "xhttps://ab", false},
    {"prefix after a line feed", "x\nhttps://ab", false},
    {"slash after the first word character", "https://a/b", true},
    {"punctuation after the first word character", "https://a b\"c'd<e>", true},
    {"underscore is a word character", "https://_a", true},
    {"accented letter is a word character", "https://\u00E9a", true},
    {"CJK letter is a word character", "https://\u65E5\u672C", true},
    {"combining mark is a word character", "https://\u0301a", true},
    {"Arabic-Indic digit is a word character", "https://\u0661a", true},
    {"undertie is connector punctuation", "https://\u203Fa", true},
    {"zero-width non-joiner is a join control", "https://\u200Ca", true},
    {"zero-width joiner is a join control", "https://\u200Da", true},
    {"emoji is no word character", "https://\U0001F600a", false},
    {"en dash is no word character", "https://\u2013a", false},
    {"line feed right after the first word character", "https://a\nbc", false},
    {"line feed later in the address", "https://ab\nc", true},
    {"line feed at the very end", "https://ab\n", true},
    {"carriage return is not a line end", "https://a\rb", true},
    {"next-line character is not a line end", "https://a\u0085b", true},
    {"line separator is not a line end", "https://a\u2028b", true},
    {"paragraph separator is not a line end", "https://a\u2029b", true},
    {"tab after the first word character", "https://a\tb", true},
    {"NUL after a valid beginning", std::string_view("https://ab\0cd", 13), false},
    {"NUL as the second character", std::string_view("https://a\0", 10), false},
    {"ill-formed byte after a valid beginning", "https://a\xFF", true},
    {"ill-formed byte as the first character",
     "https://\xFF"
     "ab",
     false},
};

// Schemes match case-sensitively, \w counts Unicode letters, marks, digits, connector punctuation
// and join controls, and a NUL in the address makes admits refuse even after a valid beginning.
TEST(ShellOpenPattern, AdmitsOnlyTheFourSchemesWithAWordCharacter) {
    auto pattern = ShellOpenPattern::compile();
    ASSERT_TRUE(pattern) << pattern.error().text;
    for (AddressCase const& c : kAddressCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pattern->admits(c.address), c.admitted);
    }
}

// Both the length and the text pin the expression that the address table was written against.
TEST(ShellOpenPattern, IsThe42CharacterExpression) {
    EXPECT_EQ(ShellOpenPattern::kPatternText.size(), 42u);
    EXPECT_EQ(ShellOpenPattern::kPatternText, R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
}

// Four threads each run 500 pairs of checks on one shared copy. wrong is atomic because all of
// them may increment it, and any wrong verdict fails the test.
TEST(ShellOpenPattern, CopiesShareTheCompiledPatternAcrossThreads) {
    auto pattern = ShellOpenPattern::compile();
    ASSERT_TRUE(pattern);
    ShellOpenPattern const copy = *pattern;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (!copy.admits("https://example.com") || copy.admits("ftp://example.com"))
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace host::security
