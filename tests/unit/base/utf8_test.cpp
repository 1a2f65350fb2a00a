#include "host/base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace host {
namespace {

using namespace std::string_view_literals;

// Each case: the bytes and the length of their well-formed prefix.
TEST(Utf8, FindsTheWellFormedPrefix) {
    struct Case {
        std::string_view name, bytes;
        std::size_t prefix;
    };
    constexpr Case kCases[] = {
        {"empty", "", 0},
        {"ascii with NUL and DEL", "a\0b\x7F"sv, 4},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x94\x91", 9},
        {"smallest of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 9},
        {"largest of each length", "\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", 9},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", 6},
        {"lone continuation byte", "ab\x80", 2},
        {"overlong two bytes", "\xC0\xAF", 0},
        {"overlong two bytes, C1", "x\xC1\xBF", 1},
        {"overlong three bytes", "\xE0\x9F\xBF", 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0},
        {"high surrogate", "a\xED\xA0\x80", 1},
        {"low surrogate", "\xED\xBF\xBF", 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"F5 lead", "\xF5\x80\x80\x80", 0},
        {"FE and FF", "\xFE\xFF", 0},
        {"cut short at the end", "ok\xF0\x9F\x94", 2},
        {"cut short by ascii", "\xE2\x82"
                               "c",
         0},
        {"bad third byte", "\xE4\xB8\x41", 0},
    };
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validUtf8Prefix(c.bytes), c.prefix);
        EXPECT_EQ(isValidUtf8(c.bytes), c.prefix == c.bytes.size());
    }
}

// The word-at-a-time path: one bad or multi-byte sequence at every place of a long ASCII run, so that it
// falls at each offset within a word and at the end of the text.
TEST(Utf8, FindsAFaultAtEveryOffsetOfTheAsciiRuns) {
    for (std::size_t length = 1; length <= 80; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE("length " + std::to_string(length) + ", at " + std::to_string(at));
            std::string text(length, 'a');
            text[at] = '\xFF';
            EXPECT_EQ(validUtf8Prefix(text), at);
            text[at] = '\x80';
            EXPECT_EQ(validUtf8Prefix(text), at);
            std::string valid(length, 'a');
            valid.replace(at, 1, "\xE2\x82\xAC"); // U+20AC
            EXPECT_TRUE(isValidUtf8(valid));
            valid.erase(at + 2, 1); // cut short, at the end or by ascii
            EXPECT_EQ(validUtf8Prefix(valid), at);
        }
    }
}

} // namespace
} // namespace host
