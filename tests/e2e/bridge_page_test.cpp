// The bridge in the real web view: the start-up scripts in test pages, the page's calls through the
// bridge's message sink, what the host answers, and what the page, standard error and other origins see.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace host::testing {
namespace {

using nlohmann::json;

// These are the exact standard-error lines the host writes when a raw message has no key or a
// wrong one; the tests count them.
constexpr char kMissingKeyLine[] = "received ipc message without a __HOST_INVOKE_KEY__";
constexpr char kBadKeyLine[] = "bad __HOST_INVOKE_KEY__ value received in ipc message";

// One text that reached the sink: "message\t<label>\t<address>\t<text>".
struct PostedText {
    // The address field of the line; posted() checks the label but does not keep it.
    std::string url;
    std::string text;
};

class BridgePageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test needs an X display first; without one, HOST_NEEDED_BUT_MISSING stops it before
        // any host starts.
        if (!XDisplay::open())
            HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
    }

    // Starts the test host with `page` and waits until the page posts "done".
    std::unique_ptr<HostProcess> runPage(std::string const& page) {
        // Data and cache go into this test's temporary folder, so a run never uses the user's own.
        auto host = HostProcess::start(HOST_TEST_HOST_EXECUTABLE, {"bridge", page},
                                       {{"XDG_DATA_HOME", (m_folder.path() / "data").string()},
                                        {"XDG_CACHE_HOME", (m_folder.path() / "cache").string()}});
        // This uses EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions
        // returning void; callers assert on the returned pointer.
        EXPECT_TRUE(host);
        if (host) {
            // A posted "done" shows up as a line ending in a tab and "done", after the label and
            // address fields.
            EXPECT_TRUE(host->waitForLine([](std::string const& line) { return line.ends_with("\tdone"); }))
                << "the page never posted done";
        }
        return host;
    }

    static std::vector<PostedText> posted(HostProcess const& host) {
        std::vector<PostedText> texts;
        for (auto const& line : host.outputLines()) {
            if (!line.starts_with("message\t"))
                continue;
            auto const labelEnd = line.find('\t', 8);
            auto const urlEnd = line.find('\t', labelEnd + 1);
            EXPECT_EQ(line.substr(8, labelEnd - 8), "main");
            texts.push_back({line.substr(labelEnd + 1, urlEnd - labelEnd - 1), line.substr(urlEnd + 1)});
        }
        return texts;
    }

    // The page's own reports, "result ..." without the word.
    static std::vector<std::string> results(HostProcess const& host) {
        std::vector<std::string> found;
        for (auto const& text : posted(host)) {
            if (text.text.starts_with("result "))
                found.push_back(text.text.substr(7));
        }
        return found;
    }

    // The messages that carried a key, read back.
    static std::vector<json> keyedMessages(HostProcess const& host) {
        std::vector<json> messages;
        for (auto const& text : posted(host)) {
            // Parsing without exceptions turns non-JSON text into a discarded value, which is no
            // object, so plain reports are skipped.
            auto message = json::parse(text.text, nullptr, false);
            if (message.is_object() && message.contains("__HOST_INVOKE_KEY__"))
                messages.push_back(std::move(message));
        }
        return messages;
    }

    static std::vector<std::string> linesStartingWith(HostProcess const& host, std::string const& prefix) {
        std::vector<std::string> lines;
        // Reads every output line, not only the posted messages, and strips the prefix from each
        // match.
        for (auto const& line : host.outputLines()) {
            if (line.starts_with(prefix))
                lines.push_back(line.substr(prefix.size()));
        }
        return lines;
    }

    static std::set<std::string> keysOf(std::vector<json> const& messages) {
        std::set<std::string> keys;
        // The set counts repeats of one key once; a key value that is not a string makes get
        // throw.
        for (auto const& message : messages)
            keys.insert(message["__HOST_INVOKE_KEY__"].get<std::string>());
        return keys;
    }

    TemporaryFolder m_folder;
};

TEST_F(BridgePageTest, CallsFromTheAppOriginSettleAndThePageNeverSeesTheKey) {
    auto host = runPage("bridge_calls.html");
    ASSERT_TRUE(host);
    EXPECT_THAT(results(*host),
                ::testing::ElementsAre("typeof object", "permission granted", "pending 2",
                                       R"(echo {"a":1,"m":{"k":"v"}})", "after-echo 2", "nope command nope not found",
                                       "plugin plugin fs not found", R"(tampered {"tampered":true} seen=)"));

    // The permission query and the page-load notice never reach the command handler; the raw messages
    // without the run's key reach nothing.
    EXPECT_THAT(linesStartingWith(*host, "invoke "),
                ::testing::ElementsAre(R"(echo {"a":1,"m":{"k":"v"}})", "nope {}", R"(echo {"tampered":true})"));
    // Module calls print their own "module" lines, and none of them appears among the invoke lines
    // checked above.
    EXPECT_THAT(linesStartingWith(*host, "module "),
                ::testing::ElementsAre("Notification {\"message\":{\"cmd\":\"isNotificationPermissionGranted\"}}",
                                       R"(Dialog {"message":{"cmd":"messageDialog","message":"hello"}})",
                                       R"(Shell {"message":{"cmd":"open","path":"https://example.com/page"}})"));

    auto const messages = keyedMessages(*host);
    // At least six keyed messages must exist before the second one is checked as the page-load
    // notice carrying the page's full address.
    ASSERT_GE(messages.size(), 6u);
    EXPECT_EQ(messages[1]["cmd"], "__initialized");
    EXPECT_EQ(messages[1]["url"], "kelsor://localhost/bridge_calls.html");
    auto const keys = keysOf(messages);
    ASSERT_EQ(keys.size(), 2u) << "the run's key and the one the page made up";
    // The run's key is whichever of the two the page did not make up, and it is 20 characters
    // long.
    std::string const key = *keys.begin() == "00000000000000000000" ? *keys.rbegin() : *keys.begin();
    EXPECT_EQ(key.size(), 20u);

    // Standard error is polled because it can lag behind the page's "done"; each of the two raw
    // messages must leave exactly one complaint.
    ASSERT_TRUE(HostProcess::waitUntil([&] {
        auto const errors = host->errorLines();
        return std::count(errors.begin(), errors.end(), kMissingKeyLine) == 1 &&
               std::count(errors.begin(), errors.end(), kBadKeyLine) == 1;
    })) << ::testing::PrintToString(host->errorLines());
    // The run's key must appear in no complaint, so the host never echoes the real key it checks
    // against.
    for (auto const& line : host->errorLines())
        EXPECT_EQ(line.find(key), std::string::npos) << line;
}

TEST_F(BridgePageTest, PagesOfAnotherOriginAreRefusedButShareTheRunsKey) {
    auto host = runPage("bridge_navigate.html");
    ASSERT_TRUE(host);
    EXPECT_THAT(results(*host), ::testing::ElementsAre("remote-permission default", "remote-pending 2",
                                                       "remote Scope not defined for window `main` and URL "
                                                       "`kelsor://elsewhere/bridge_remote.html`. See "
                                                       "docs/page-api.md#remote-bridge-origins"));
    // The remote page's call never reaches the command handler, and only the permission query
    // reaches a module.
    EXPECT_THAT(linesStartingWith(*host, "invoke "), ::testing::IsEmpty());
    EXPECT_THAT(linesStartingWith(*host, "module "),
                ::testing::ElementsAre("Notification {\"message\":{\"cmd\":\"isNotificationPermissionGranted\"}}"));

    // Both documents sent their page-load notice with the same key, the remote one too.
    std::vector<std::string> notices;
    // Collects the address of each page-load notice, in the order the notices were posted.
    for (auto const& message : keyedMessages(*host)) {
        if (message["cmd"] == "__initialized")
            notices.push_back(message["url"].get<std::string>());
    }
    EXPECT_THAT(notices, ::testing::ElementsAre("kelsor://localhost/bridge_navigate.html",
                                                "kelsor://elsewhere/bridge_remote.html"));
    auto const keys = keysOf(keyedMessages(*host));
    // All keyed messages share one key, so the remote document was given the run's key too.
    ASSERT_EQ(keys.size(), 1u);

    // The next run has a key of its own.
    auto next = runPage("bridge_navigate.html");
    ASSERT_TRUE(next);
    // The second run used the same temporary folder, so its different key does not come from a
    // fresh data folder.
    auto const nextKeys = keysOf(keyedMessages(*next));
    ASSERT_EQ(nextKeys.size(), 1u);
    EXPECT_NE(*nextKeys.begin(), *keys.begin());
}

TEST_F(BridgePageTest, FramesOfAnotherOriginCannotCall) {
    auto host = runPage("bridge_frame_parent.html");
    ASSERT_TRUE(host);
    EXPECT_THAT(results(*host), ::testing::ElementsAre("frame-ipc undefined undefined", "frame TypeError"));
    EXPECT_THAT(linesStartingWith(*host, "invoke "), ::testing::IsEmpty());
    // The frame's raw message is taken as the window's, whose page is local, and dropped for its missing key.
    ASSERT_TRUE(HostProcess::waitUntil([&] {
        auto const errors = host->errorLines();
        return std::count(errors.begin(), errors.end(), kMissingKeyLine) == 1;
    })) << ::testing::PrintToString(host->errorLines());
}

TEST_F(BridgePageTest, AReplyAfterAReloadWarnsOnTheNewDocumentsConsole) {
    auto host = runPage("bridge_reload.html");
    ASSERT_TRUE(host);
    // Stays 0 unless a keyed "hold" message names its callback id; the last such message wins.
    std::uint64_t heldCallback = 0;
    for (auto const& message : keyedMessages(*host)) {
        if (message["cmd"] == "hold")
            heldCallback = message["callback"].get<std::uint64_t>();
    }
    ASSERT_NE(heldCallback, 0u);
    // The expected warning carries the held id, so the reply after the reload must reach the new
    // document's console naming that callback.
    EXPECT_THAT(results(*host),
                ::testing::ElementsAre("warned [KelsorHost] Couldn't find callback id " + std::to_string(heldCallback) +
                                       " in window. This happens when the app is reloaded while the "
                                       "native host is running an asynchronous operation."));
}

} // namespace
} // namespace host::testing
