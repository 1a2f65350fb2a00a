// Test support: what a test does when something it needs is not here, such as a tool or file that
// scripts/setup installs or the X server that scripts/test starts. On a developer's machine the test is
// skipped with the reason; under CI (the variable CI set, and not to "false" or "0") it fails instead, so
// that a missing install step cannot pass as a green run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace host::testing {

inline bool runningUnderCi() {
    char const* value = std::getenv("CI");
    if (!value)
        return false;
    std::string_view const ci(value);
    return !ci.empty() && ci != "false" && ci != "0";
}

} // namespace host::testing

// Ends the current test (from a function returning void) because of `why`: a failure under CI, a skip
// elsewhere.
#define HOST_NEEDED_BUT_MISSING(why)                                                                              \
    do {                                                                                                          \
        if (::host::testing::runningUnderCi())                                                                    \
            GTEST_FAIL() << "missing, and CI is set: " << why;                                                    \
        else                                                                                                      \
            GTEST_SKIP() << why;                                                                                  \
    } while (false)
