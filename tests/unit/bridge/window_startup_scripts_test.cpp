/*
 * Checks two bridge entry points against a fixed invoke key. makeWindowStartupScripts is compared
 * with makeStartupScripts built from explicit fields, then run again after two configuration flags
 * change to see the main script follow them. makeBridgeMessageSink is fed JSON text that carries
 * the key and callback ids. It must either pass the call to its handler or, for a module call with
 * no router, answer the window with a rejection reply.
 */
#include "host/bridge/window_startup_scripts.h"

#include "host/bridge/bridge_message_sink.h"
#include "host/bridge/invoke_reply.h"
#include "host/bridge/startup_scripts.h"
#include "host/config/host_configuration.h"
#include "host/platform_api/application.h"
#include "tests/unit/support/recording_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host::bridge {
namespace {

// Builds the same key on every call, because the random source writes one constant into every byte
// and never fails; that is also why the result is dereferenced unchecked.
InvokeKey fixedKey() {
    auto key = InvokeKey::generate([](std::span<std::uint8_t> bytes) -> Result<void> {
        for (auto& byte : bytes)
            byte = 0x5a;
        return {};
    });
    return std::move(*key);
}

TEST(WindowStartupScripts, FollowTheConfiguration) {
    auto configuration = config::makeHostConfiguration();
    auto const key = fixedKey();
    std::vector<std::string> const labels = {"main", "other"};
    auto window = configuration.windows.front();
    window.label = "other";

    // With the compiled-in configuration the bridge is on and the prototype is not frozen; the
    // window's own label, not the first in the list, becomes the current label.
    auto const scripts = makeWindowStartupScripts({window, labels, key, configuration});
    EXPECT_EQ(scripts, makeStartupScripts({.invokeKey = key.text(),
                                           .windowLabels = labels,
                                           .currentWindowLabel = "other",
                                           .globalBridge = true,
                                           .freezePrototype = false}));

    // Flipping both settings must show in the main script: the freeze call appears and the
    // namespace setup is dropped.
    configuration.security.section.freezePrototype = true;
    configuration.build.withGlobalBridge = false;
    auto const changed = makeWindowStartupScripts({window, labels, key, configuration});
    EXPECT_THAT(changed[kMainStartupScript], ::testing::HasSubstr("freeze(Object.prototype)"));
    EXPECT_THAT(changed[kMainStartupScript], ::testing::Not(::testing::HasSubstr("makeHostNamespaces(")));
}

TEST(BridgeMessageSink, HandsTextsToABridgeWithTheRunsKeyAndHandler) {
    auto const key = fixedKey();
    std::vector<std::string> commands;
    auto sink = makeBridgeMessageSink({key, [&](InvokeCall call) { commands.push_back(call.command); }, {}});
    auto window = std::make_shared<testing::RecordingWindow>();

    // The key travels under the "__HOST_INVOKE_KEY__" field; callback id 1 and error id 2 are
    // reused below to check the reply.
    nlohmann::json message = {{"cmd", "open_url"}, {"callback", 1}, {"error", 2}, {"__HOST_INVOKE_KEY__", key.text()}};
    sink(window, message.dump());
    EXPECT_THAT(commands, ::testing::ElementsAre("open_url"));

    // Without a module router, module calls are refused as not enabled.
    message["cmd"] = "host";
    message["__hostModule"] = "Dialog";
    sink(window, message.dump());
    // The refusal reaches the window as exactly one script, the same text makeInvokeReply builds
    // for a rejection with ids 1 and 2.
    ASSERT_EQ(window->scripts.size(), 1u);
    EXPECT_EQ(window->scripts[0], makeInvokeReply(Outcome::rejected(moduleNotEnabledText("Dialog")), 1, 2));
}

} // namespace
} // namespace host::bridge
