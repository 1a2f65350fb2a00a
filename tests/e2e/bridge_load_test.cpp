// The bridge under load in the real web view: many calls in flight at once through the host's own
// command handler, each settling exactly once with its own answer.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace host::testing {
namespace {

TEST(BridgeLoadTest, AHundredThousandCallsInFlightEachSettleOnceWithTheirOwnAnswer) {
    if (!XDisplay::open())
        HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
    // Two hundred thousand live callbacks: random 32-bit identifiers meet a few times in every such batch.
    constexpr int kCount = 100000;
    TemporaryFolder folder;
    auto host = HostProcess::start(
        HOST_TEST_HOST_EXECUTABLE, {"host-page", "bridge_load.html?count=" + std::to_string(kCount)},
        {{"XDG_DATA_HOME", (folder.path() / "data").string()}, {"XDG_CACHE_HOME", (folder.path() / "cache").string()}});
    ASSERT_TRUE(host);
    auto const line = host->waitForLineStartingWith("page load ", std::chrono::minutes(3));
    ASSERT_TRUE(line) << "the page never reported";
    std::string const count = std::to_string(kCount);
    EXPECT_EQ(*line, "page load all settled own " + count + " other 0 never 0 twice 0 missing 0");
}

} // namespace
} // namespace host::testing
