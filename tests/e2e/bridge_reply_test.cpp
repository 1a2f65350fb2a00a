// Replies as the page receives them from the real host: every form of value the same as the reply
// script's literal gives it, and replies that are ready together reaching their own callbacks, or the
// console's warning, in the order the calls were posted.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::testing {
namespace {

TEST(BridgeReplyTest, EachValueFormAndEveryReplyInFlightReachTheirOwnCallbackInOrder) {
    if (!XDisplay::open())
        HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
    TemporaryFolder folder;
    auto host = HostProcess::start(
        HOST_TEST_HOST_EXECUTABLE, {"bridge", "bridge_replies.html"},
        {{"XDG_DATA_HOME", (folder.path() / "data").string()}, {"XDG_CACHE_HOME", (folder.path() / "cache").string()}});
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->waitForLine([](std::string const& line) { return line.ends_with("\tdone"); }))
        << "the page never posted done";
    std::vector<std::string> results;
    for (auto const& line : host->outputLines()) {
        auto const at = line.find("\tresult ");
        if (line.starts_with("message\t") && at != std::string::npos)
            results.push_back(line.substr(at + 8));
    }
    // What the reply script's literal gives (a small object's "__proto__" key sets its prototype; a
    // large one is read with JSON.parse, which keeps it as a key), resolved | rejected alike.
    auto const both = [](std::string const& name, std::string const& seen) { return name + " " + seen + " | " + seen; };
    EXPECT_THAT(results,
                ::testing::ElementsAre(
                    both("null", "object null"), both("true", "boolean true"), both("false", "boolean false"),
                    both("zero", "number 0"), both("fraction", "number 1.5"), both("huge", "number 1e+300"),
                    both("negative", "number -42"), both("beyond-2^53", "number 9007199254740992"),
                    both("empty-text", "string \"\""), both("text", "string \"plain\""),
                    both("unicode", "string \"h\u00e9\U0001F600\u2028\u2029\\\"\\\\'\""),
                    both("nul", "string \"a\\u0000b\""), both("small-object", "object own 2 28"),
                    both("small-array", "array own 4 13"), both("small-proto", "object prototype {\"x\":1} own 1 7"),
                    both("big-object", "object own 600 12381"), both("big-array", "array own 3001 13891"),
                    both("big-proto", "object own 601 12401"), "in-flight 3020 of 3020 in order"));
}

} // namespace
} // namespace host::testing
