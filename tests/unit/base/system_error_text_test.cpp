/*
 * Checks that systemErrorText renders a code as the system's message followed by "(os error N)". A
 * supplied message keeps its leading spaces but loses its trailing whitespace before that suffix.
 */
#include "host/base/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

TEST(SystemErrorText, TheSystemsMessageThenItsNumber) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(systemErrorText(ENOTDIR), "Not a directory (os error 20)");
    // For these codes the expected text is built from strerror, so the test does not depend on the
    // platform's exact wording.
    for (int const code : {EACCES, EEXIST, EISDIR, ENOSYS})
        EXPECT_EQ(systemErrorText(code), std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

TEST(SystemErrorText, AGivenMessageLosesItsTrailingWhiteSpaceOnly) {
    struct Case {
        std::string_view message;
        int code;
        std::string_view text;
    };
    Case const cases[] = {
        {"Operation not supported", 15, "Operation not supported (os error 15)"},
        {"no handler for the scheme\n", 1, "no handler for the scheme (os error 1)"},
        {"  leading stays \t\r\n ", 0, "  leading stays (os error 0)"},
        {"", 4, " (os error 4)"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(systemErrorText(c.message, c.code), c.text) << c.message;
}

} // namespace
} // namespace host
