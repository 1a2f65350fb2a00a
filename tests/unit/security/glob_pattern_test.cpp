/*
 * Table tests for GlobPattern. Patterns are compiled and then matched against paths, covering `**`
 * only as a whole component (zero or more components, including the folder itself), `*` and `?`
 * kept within one component, `?` taking one UTF-8 character or one invalid byte, sets with ranges,
 * `!` negation and a leading `]`, and backslash as an ordinary character. Malformed patterns must
 * fail with InvalidInput and a text naming both the fault and the pattern. `literal` is tested on
 * wildcard-laden names and over an exhaustive sweep of short texts.
 */
#include "host/security/glob_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace host::security {
namespace {

// The fields are string_view, so the NUL cases keep their bytes through an explicit length.
struct MatchCase {
    char const* name;
    std::string_view pattern;
    std::string_view path;
    bool matches;
};

constexpr MatchCase kMatchCases[] = {
    {"recursive admits a file below", "/data/**", "/data/a.txt", true},
    {"recursive admits deep paths", "/data/**", "/data/a/b/c/d.txt", true},
    {"recursive admits its folder itself", "/data/**", "/data", true},
    {"recursive stops at the folder name", "/data/**", "/data-other/a.txt", false},
    {"recursive does not admit the parent", "/data/**", "/", false},
    {"recursive prefix near-miss", "/data/**", "/dat", false},
    {"lone recursive admits everything", "**", "/etc/passwd", true},
    {"lone recursive admits the root", "**", "/", true},
    {"recursive in the middle, zero components", "/a/**/z", "/a/z", true},
    {"recursive in the middle, several components", "/a/**/z", "/a/b/c/z", true},
    {"recursive in the middle needs the tail", "/a/**/z", "/a/b/c/y", false},
    {"two recursive parts backtrack", "/a/**/b/**/c", "/a/x/b/y/b/z/c", true},
    {"star stays inside one component", "/data/*", "/data/sub/a.txt", false},
    {"star matches one component", "/data/*", "/data/a.txt", true},
    {"star matches leading dots", "/data/*", "/data/.hidden", true},
    {"star matches empty", "/data/a*", "/data/a", true},
    {"star backtracks", "/d/*.tar.gz", "/d/x.tar.tar.gz", true},
    {"question mark is one character", "/d/?.txt", "/d/a.txt", true},
    {"question mark is not zero characters", "/d/?.txt", "/d/.txt", false},
    {"question mark never crosses the separator", "/d?e", "/d/e", false},
    {"question mark takes a whole UTF-8 character", "/d/?", "/d/\xC3\xA9", true},
    {"question mark takes one character only", "/d/?", "/d/\xC3\xA9\xC3\xA9", false},
    {"question mark takes an invalid byte", "/d/?", "/d/\xFF", true},
    {"case-sensitive", "/Data/**", "/data/a", false},
    {"set member", "/d/[abc].txt", "/d/b.txt", true},
    {"set non-member", "/d/[abc].txt", "/d/d.txt", false},
    {"set range", "/d/[a-c]", "/d/b", true},
    {"negated set", "/d/[!a-c]", "/d/b", false},
    {"negated set admits others", "/d/[!a-c]", "/d/z", true},
    {"closing bracket first in a set", "/d/[]x]", "/d/]", true},
    {"dash at the end of a set", "/d/[a-]", "/d/-", true},
    {"lone closing bracket is literal", "/d/a]", "/d/a]", true},
    {"backslash is an ordinary character", "/d/a\\*", "/d/a\\bc", true},
    {"backslash does not escape", "/d/a\\*", "/d/a*", false},
    {"trailing separator is a component", "/data/*", "/data/", true},
    {"literal paths", "/home/ada/notes.txt", "/home/ada/notes.txt", true},
    {"literal near-miss", "/home/ada/notes.txt", "/home/ada/notes.txt2", false},
    {"embedded NUL is an ordinary character", std::string_view("/d/a\0b", 6), std::string_view("/d/a\0b", 6), true},
    {"NUL is not a wildcard's end", "/d/*", std::string_view("/d/a\0/b", 7), false},
    {"empty pattern matches only empty", "", "", true},
    {"empty pattern refuses a path", "", "/", false},
};

TEST(GlobPattern, MatchesByTheDocumentedDialect) {
    for (MatchCase const& c : kMatchCases) {
        SCOPED_TRACE(c.name);
        auto pattern = GlobPattern::compile(c.pattern);
        // Every pattern in the table must compile, and a failure prints the compiler's text.
        ASSERT_TRUE(pattern) << pattern.error().text;
        EXPECT_EQ(pattern->matches(c.path), c.matches);
    }
}

TEST(GlobPattern, RefusesMalformedPatterns) {
    struct ErrorCase {
        char const* name;
        std::string_view pattern;
        std::string_view fault;
    };
    constexpr ErrorCase kCases[] = {
        {"unclosed set", "/d/[abc", "set without its closing `]`"},
        {"set closed only by the first bracket", "/d/[]", "set without its closing `]`"},
        {"set cut by the separator", "/d/[a/b]", "set without its closing `]`"},
        {"recursive glued to a name", "/d/a**", "`**` must be a whole path component"},
        {"three stars", "/d/***", "`**` must be a whole path component"},
        {"reversed range", "/d/[z-a]", "reversed range in a set"},
    };
    for (ErrorCase const& c : kCases) {
        SCOPED_TRACE(c.name);
        auto pattern = GlobPattern::compile(c.pattern);
        ASSERT_FALSE(pattern);
        EXPECT_EQ(pattern.error().kind, ErrorKind::InvalidInput);
        // A refusal must contain both the fault and the offending pattern.
        EXPECT_NE(pattern.error().text.find(c.fault), std::string::npos) << pattern.error().text;
        EXPECT_NE(pattern.error().text.find(std::string(c.pattern)), std::string::npos);
    }
}

TEST(GlobPattern, LiteralTakesWildcardCharactersLiterally) {
    std::string_view const names[] = {"/d/*", "/d/?", "/d/[ab]", "/d/**", "/d/a[!x]*?", "/d/[", "/d/]"};
    for (std::string_view const name : names) {
        SCOPED_TRACE(std::string(name));
        GlobPattern const pattern = GlobPattern::literal(name);
        EXPECT_TRUE(pattern.matches(name));
        EXPECT_FALSE(pattern.matches("/d/a"));
        EXPECT_FALSE(pattern.matches("/d/x/y"));
    }
}

// Every short path over a small alphabet: an escaped text matches itself and nothing else.
TEST(GlobPattern, EscapedTextMatchesOnlyItselfOverASweep) {
    // All texts of length 0 to 3 over these 8 characters: 1 + 8 + 64 + 512 = 585 texts, each tried
    // as a pattern against all 585, so 342,225 checks.
    std::string const alphabet = "a/*?[]!-";
    std::vector<std::string> texts = {""};
    for (int length = 1; length <= 3; ++length) {
        std::vector<std::string> longer;
        for (std::string const& text : texts) {
            // Only the texts added in the previous round have length − 1 characters, so each round
            // extends just those and adds no duplicates.
            if (static_cast<int>(text.size()) == length - 1) {
                for (char c : alphabet)
                    longer.push_back(text + c);
            }
        }
        texts.insert(texts.end(), longer.begin(), longer.end());
    }
    for (std::string const& text : texts) {
        GlobPattern const pattern = GlobPattern::literal(text);
        for (std::string const& other : texts)
            ASSERT_EQ(pattern.matches(other), text == other) << "pattern of `" << text << "` against `" << other << "`";
    }
}

} // namespace
} // namespace host::security
