/*
 * Checks percentDecode and isWellPercentEncoded together: a %XX escape in either letter case
 * becomes its byte, while a percent not followed by two hex digits is kept as written and marks
 * the text as not well encoded.
 */
#include "host/base/percent_decoding.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(PercentDecoding, DecodesEscapesAndKeepsEveryOtherPercent) {
    struct Case {
        char const* name;
        std::string_view text;
        std::string_view decoded;
        bool wellEncoded;
    };
    using namespace std::string_view_literals;
    Case const kCases[] = {
        {"plain", "a/b c", "a/b c", true},
        {"both letter cases", "%2f%2F%41%7e", "//A~", true},
        {"a NUL byte", "a%00b", "a\0b"sv, true},
        {"a byte that is no UTF-8 alone", "%FF", "\xFF", true},
        {"escape at the very end", "x%41", "xA", true},
        {"cut short", "x%4", "x%4", false},
        {"lone percent", "100%", "100%", false},
        {"not hexadecimal", "%G1%1G", "%G1%1G", false},
        {"an escaped percent is not decoded twice", "%2541", "%41", true},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        // "%2541" decodes once to "%41", so the output is never scanned a second time.
        EXPECT_EQ(percentDecode(c.text), c.decoded);
        EXPECT_EQ(isWellPercentEncoded(c.text), c.wellEncoded);
    }
}

} // namespace
} // namespace host
