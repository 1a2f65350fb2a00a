/*
 * Checks toValidUtf8 against a table of input bytes and expected text, and checks
 * host::isValidUtf8 against the same table, so the two functions must agree on which inputs are
 * valid.
 */
#include "host/assets/lossy_utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace host::assets {
namespace {

TEST(LossyUtf8, ReplacesEachMaximalIllFormedSubpartOnce) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view name, bytes, text;
    };
    // Each ill-formed run becomes one U+FFFD, the three bytes EF BF BD. A run stays maximal only
    // while its bytes could still begin a valid sequence. E2 82 before 'c' is therefore one run.
    // In E0 80 AF, ED A0 80 and F4 90 80 80, the second byte lies outside the range its lead byte
    // allows, so each byte is replaced alone.
    constexpr Case kCases[] = {
        {"empty", "", ""},
        {"ascii", "index.html", "index.html"},
        {"valid two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x94\x91",
         "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x94\x91"},
        {"embedded NUL is valid", "a\0b"sv, "a\0b"sv},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"two lone continuation bytes", "\x80\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut-short three-byte sequence is one subpart",
         "\xE2\x82"
         "c",
         "\xEF\xBF\xBD"
         "c"},
        {"cut short at the end", "a\xF0\x9F\x94", "a\xEF\xBF\xBD"},
        {"overlong two-byte form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong three-byte form", "\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"past the last code point", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"bytes that never occur", "\xFE\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"lead byte followed by ascii",
         "\xC3"
         "A",
         "\xEF\xBF\xBD"
         "A"},
    };
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toValidUtf8(c.bytes), c.text);
        // An input is valid exactly when repairing it changes nothing.
        EXPECT_EQ(host::isValidUtf8(c.bytes), c.bytes == c.text);
    }
}

} // namespace
} // namespace host::assets
