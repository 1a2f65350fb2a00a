/*
 * Tests Bridge::handleMessage, which parses a page's JSON text, checks that it carries this run's
 * invoke key, and sends it to one route: the invoke handler, the module router, the page-load
 * handler, or a rejection reply written back to the window as a script. The fixture records every
 * route, so a test can prove that a message went nowhere. Unreadable texts become a console.error
 * script, messages without the right key become one standard-error line, and accepted calls are
 * settled through settle and makeInvokeReply.
 */
#include "host/bridge/bridge.h"

#include "host/bridge/invoke_reply.h"
#include "host/bridge/reply_responder.h"
#include "host/platform_api/main_thread.h"
#include "tests/unit/support/main_thread_stand_in.h"
#include "tests/unit/support/recording_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace host::bridge {
namespace {

using nlohmann::json;

// Fills the key's bytes with seed + i×7 from a generator that never fails, so the result is
// dereferenced directly. Different seeds (1 to 4) give distinct byte patterns.
InvokeKey makeKey(std::uint8_t seed) {
    auto key = InvokeKey::generate([seed](std::span<std::uint8_t> bytes) -> Result<void> {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
        return {};
    });
    return std::move(*key);
}

// A bridge with recording routes, and a window "main" on the app origin.
class BridgeTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, and key and window come before bridge, so both
    // exist when bridge is built. The handler captures this, so accepted calls land in handled.
    BridgeTest()
        : key(makeKey(1)), otherKey(makeKey(2)), bridge(key, [this](InvokeCall call) { handled.push_back(call); }) {
        bridge.setModuleRouter([this](std::string const& module, InvokeCall call) {
            routedModules.push_back(module);
            routed.push_back(std::move(call));
        });
        // The page-load handler also checks that the notice came from the fixture's own window.
        bridge.setPageLoadHandler([this](platform_api::WindowHandle const& from, std::string const& url) {
            EXPECT_EQ(from, window);
            loadedUrls.push_back(url);
        });
    }

    // The message text with this run's key (or `keyText`) added.
    std::string keyed(json message, std::optional<std::string> keyText = std::nullopt) {
        message["__HOST_INVOKE_KEY__"] = keyText ? *keyText : key.text();
        return message.dump();
    }

    // Handles `text` and returns what it wrote to standard error.
    std::string handle(std::string const& text) {
        ::testing::internal::CaptureStderr();
        // Only what reaches standard error is returned; replies and reports go to window->scripts
        // instead.
        bridge.handleMessage(window, text);
        return ::testing::internal::GetCapturedStderr();
    }

    // Sums every route the bridge can take, including scripts written to the window, so zero means
    // the message was dropped with at most a standard-error line.
    std::size_t routeCount() const {
        return handled.size() + routed.size() + loadedUrls.size() + window->scripts.size();
    }

    InvokeKey key;
    InvokeKey otherKey;
    std::shared_ptr<testing::RecordingWindow> window = std::make_shared<testing::RecordingWindow>();
    std::vector<InvokeCall> handled;
    std::vector<InvokeCall> routed;
    std::vector<std::string> routedModules;
    std::vector<std::string> loadedUrls;
    Bridge bridge;
};

// Builds the three fields every call needs. The defaults 11 and 12 are the identifiers that a
// rejection reply must carry in RoutesEachKindOfCall.
json call(std::string const& cmd, std::uint64_t callback = 11, std::uint64_t error = 12) {
    return json{{"cmd", cmd}, {"callback", callback}, {"error", error}};
}

TEST_F(BridgeTest, HandsAnOrdinaryCallToTheInvokeHandler) {
    // The callback is the largest 64-bit value, so identifiers must pass through without
    // narrowing; an error identifier of 0 is kept as well.
    json message = call("open_url", 18446744073709551615u, 0);
    message["url"] = "https://example.com";
    EXPECT_EQ(handle(keyed(message)), "");
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].window, window);
    EXPECT_EQ(handled[0].command, "open_url");
    // The arguments hold only the call's own fields, because cmd, callback, error and the key are
    // all removed.
    EXPECT_EQ(handled[0].arguments, json({{"url", "https://example.com"}}));
    EXPECT_EQ(handled[0].callback, 18446744073709551615u);
    EXPECT_EQ(handled[0].error, 0u);
    EXPECT_TRUE(window->scripts.empty());
}

// Each malformed text gives one console.error script on the page and nothing on standard error,
// even when the key is absent or wrong. Parsing and field checks therefore run before the key
// check.
TEST_F(BridgeTest, ReportsUnreadableTextsOnThePageConsoleBeforeTheKeyTest) {
    // In order, these fail as: not JSON, not an object, no cmd, a fractional callback, a negative
    // callback, and a cmd that is a number.
    std::string const texts[] = {
        "not json",
        "[1,2]",
        R"({"callback":1,"error":2})",
        R"({"cmd":"a","callback":1.5,"error":2})",
        R"({"cmd":"a","callback":-1,"error":2})",
        // Without a key and with a wrong one, a malformed text is still reported.
        keyed(json{{"cmd", 1}, {"callback", 1}, {"error", 2}}, std::string("wrong")),
    };
    for (auto const& text : texts) {
        SCOPED_TRACE(text);
        window->scripts.clear();
        EXPECT_EQ(handle(text), "");
        ASSERT_EQ(window->scripts.size(), 1u);
        EXPECT_THAT(window->scripts[0], ::testing::StartsWith("console.error(\"JSON error: "));
        EXPECT_THAT(window->scripts[0], ::testing::EndsWith("\")"));
    }
    EXPECT_EQ(handled.size() + routed.size() + loadedUrls.size(), 0u);
}

// A keyed module call nested 10 000 deep is reported, never routed (where copying it would recurse once
// per level); one holding a lone surrogate is routed with U+FFFD in its place, so it gets settled.
TEST_F(BridgeTest, DeepMessagesAreReportedAndLoneSurrogatesRouted) {
    // Opens a keyed module message for "Fs"; json(...).dump() quotes the key as a JSON string.
    std::string const start = R"({"cmd":"host","callback":1,"error":2,"__hostModule":"Fs","__HOST_INVOKE_KEY__":)" +
                              json(key.text()).dump();
    // The 10 000 nested brackets lie far past the 128-level limit named in the expected report.
    std::string const deep = start + R"(,"message":{"cmd":"exists","path":"x"},"extra":)" + std::string(10000, '[') +
                             std::string(10000, ']') + "}";
    EXPECT_EQ(handle(deep), "");
    ASSERT_EQ(window->scripts.size(), 1u);
    EXPECT_EQ(window->scripts[0],
              R"(console.error("JSON error: the message nests arrays and objects deeper than 128 levels"))");
    EXPECT_TRUE(routed.empty());

    window->scripts.clear();
    EXPECT_EQ(handle(start + R"(,"message":{"cmd":"exists","path":"a\ud800b"}})"), "");
    EXPECT_TRUE(window->scripts.empty());
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].arguments["message"]["path"], "a\xEF\xBF\xBD" "b");
}

TEST_F(BridgeTest, TheReportIsOneJsonStringLiteral) {
    // A token quoted in the description cannot end the literal early.
    std::string const script = makeJsonErrorReport("last read: '\"); alert(1); (\"\xff'");
    ASSERT_THAT(script, ::testing::StartsWith("console.error("));
    // Strips the 14 characters of "console.error(" and the final ")", leaving the argument, which
    // must parse as a single JSON string.
    std::string const literal = script.substr(14, script.size() - 15);
    auto const value = json::parse(literal, nullptr, false);
    ASSERT_TRUE(value.is_string());
    // Parsing succeeds only if the report escaped the quote and parenthesis and dealt with the
    // 0xFF byte, so that the literal stays one valid JSON string.
    EXPECT_THAT(value.get<std::string>(), ::testing::StartsWith("JSON error: last read: '\"); alert(1);"));
}

// Each case must write exactly kMissingKeyLine or kBadKeyLine, must contain neither the expected
// key nor the received one, and must route nothing.
TEST_F(BridgeTest, DropsMessagesWithoutTheRunsKeyWithOneLineThatHoldsNoKey) {
    struct Case {
        char const* name;
        std::string text;
        std::string_view line;
    };
    // Another run's key serves both as a wrong key and as text that must never appear in the line.
    std::string const received = otherKey.text();
    Case const cases[] = {
        {"no key", call("open_url").dump(), kMissingKeyLine},
        {"other run's key", keyed(call("open_url"), received), kBadKeyLine},
        {"empty key", keyed(call("open_url"), std::string()), kBadKeyLine},
        {"key cut short", keyed(call("open_url"), key.text().substr(0, 19)), kBadKeyLine},
        {"key with one more character", keyed(call("open_url"), key.text() + "0"), kBadKeyLine},
        {"key followed by NUL", keyed(call("open_url"), key.text() + std::string(1, '\0')), kBadKeyLine},
        {"page-load notice without key",
         json{{"cmd", "__initialized"}, {"callback", 1}, {"error", 2}, {"url", "x"}}.dump(), kMissingKeyLine},
        {"module call with wrong key",
         keyed(json{{"cmd", "host"}, {"callback", 1}, {"error", 2}, {"__hostModule", "Dialog"}}, received),
         kBadKeyLine},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const line = handle(c.text);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.find(key.text()), std::string::npos);
        EXPECT_EQ(line.find(received), std::string::npos);
    }
    EXPECT_EQ(routeCount(), 0u);
}

// Each keyed message, sent from a window at c.url, must land in exactly one route. A rejected call
// gets one reply script carrying 11 and 12, and the other routes write no script.
TEST_F(BridgeTest, RoutesEachKindOfCall) {
    enum class Route { Handler, Module, PageLoad, Rejected, Nothing };
    struct Case {
        char const* name;
        std::string url;
        json message;
        Route route;
        std::string rejection;
    };
    json module = call("host");
    module["__hostModule"] = "Dialog";
    module["message"] = {{"cmd", "messageDialog"}, {"message", "hi"}};
    json unknownModule = call("host");
    unknownModule["__hostModule"] = "Os";
    json notice = call("__initialized");
    notice["url"] = "kelsor://localhost/";
    json noticeWithoutUrl = call("__initialized");
    json noticeWithNumberUrl = call("__initialized");
    noticeWithNumberUrl["url"] = 5;
    json remoteCall = call("open_url");
    remoteCall["url"] = "https://x";
    std::string const remote = "https://example.com/page?q=1";
    // The remote rejection names the window label and the full URL, query string included.
    std::string const remoteRejection =
        "Scope not defined for window `main` and URL `https://example.com/page?q=1`. See " +
        std::string(kRemoteAccessDocumentation);

    // Plugin commands are rejected as "plugin <name> not found", with the name as pluginNameOf
    // gives it. Matching of both "plugin:" and "__initialized" is case-sensitive.
    Case const cases[] = {
        {"command", "kelsor://localhost/", call("open_url"), Route::Handler, ""},
        {"unknown command goes to the handler", "kelsor://localhost/", call("nope"), Route::Handler, ""},
        {"initialized with different case is a command", "kelsor://localhost/", call("__Initialized"), Route::Handler,
         ""},
        {"module call", "kelsor://localhost/", module, Route::Module, ""},
        {"module name the router does not know", "kelsor://localhost/", unknownModule, Route::Module, ""},
        {"page-load notice", "kelsor://localhost/", notice, Route::PageLoad, ""},
        {"page-load notice from a remote page", remote, notice, Route::PageLoad, ""},
        {"page-load notice without url", "kelsor://localhost/", noticeWithoutUrl, Route::Nothing, ""},
        {"page-load notice with a number url", "kelsor://localhost/", noticeWithNumberUrl, Route::Nothing, ""},
        {"plugin with command", "kelsor://localhost/", call("plugin:fs|read"), Route::Rejected, "plugin fs not found"},
        {"plugin without bar", "kelsor://localhost/", call("plugin:a:b"), Route::Rejected, "plugin a:b not found"},
        {"plugin prefix repeated", "kelsor://localhost/", call("plugin:plugin:x|plugin:y"), Route::Rejected,
         "plugin x not found"},
        {"plugin prefix inside the name", "kelsor://localhost/", call("plugin:aplugin:b|c"), Route::Rejected,
         "plugin ab not found"},
        {"empty plugin name", "kelsor://localhost/", call("plugin:|x"), Route::Rejected, "plugin  not found"},
        {"plugin with capitals is a command", "kelsor://localhost/", call("Plugin:x"), Route::Handler, ""},
        {"remote command", remote, remoteCall, Route::Rejected, remoteRejection},
        {"remote module call", remote, module, Route::Rejected, remoteRejection},
        {"remote plugin", remote, call("plugin:x"), Route::Rejected, remoteRejection},
        {"look-alike host", "kelsor://localhost.evil/", call("open_url"), Route::Rejected,
         "Scope not defined for window `main` and URL `kelsor://localhost.evil/`. See " +
             std::string(kRemoteAccessDocumentation)},
        {"before the first navigation", "", call("open_url"), Route::Rejected,
         "Scope not defined for window `main` and URL ``. See " + std::string(kRemoteAccessDocumentation)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        handled.clear();
        routed.clear();
        routedModules.clear();
        loadedUrls.clear();
        window->scripts.clear();
        // The origin comes from the window's current URL. Only the exact app origin may call, and
        // both a longer host and an empty URL are rejected.
        window->setUrl(c.url);

        EXPECT_EQ(handle(keyed(c.message)), "");
        EXPECT_EQ(handled.size(), c.route == Route::Handler ? 1u : 0u);
        EXPECT_EQ(routed.size(), c.route == Route::Module ? 1u : 0u);
        EXPECT_EQ(loadedUrls.size(), c.route == Route::PageLoad ? 1u : 0u);
        if (c.route == Route::Module) {
            EXPECT_EQ(routedModules[0], c.message["__hostModule"].get<std::string>());
            EXPECT_EQ(routed[0].command, "host");
            EXPECT_FALSE(routed[0].arguments.contains("__hostModule"));
            EXPECT_FALSE(routed[0].arguments.contains("__HOST_INVOKE_KEY__"));
        }
        if (c.route == Route::PageLoad) {
            // Even from the remote page, the handler receives the notice's own url field, not the
            // window's URL.
            EXPECT_EQ(loadedUrls[0], "kelsor://localhost/");
        }
        if (c.route == Route::Rejected) {
            ASSERT_EQ(window->scripts.size(), 1u);
            EXPECT_EQ(window->scripts[0], makeInvokeReply(Outcome::rejected(c.rejection), 11, 12));
        } else {
            // Routed calls are settled by their route; the notice is never answered.
            EXPECT_TRUE(window->scripts.empty());
        }
    }
}

// A nested object with its own cmd is left as it is; only the top-level bridge fields are removed.
TEST_F(BridgeTest, ArgumentsNeverCarryTheBridgesOwnKeys) {
    json message = call("open_url");
    message["url"] = "u";
    message["other"] = {{"cmd", "inner"}};
    handle(keyed(message));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].arguments, json({{"url", "u"}, {"other", {{"cmd", "inner"}}}}));
}

// The two exact mouse texts are dropped with no output and no route. With one trailing space, the
// text becomes a malformed message reported on the page.
TEST_F(BridgeTest, DropsTheMouseTextsWithoutAWord) {
    EXPECT_EQ(handle("__WEBVIEW_LEFT_MOUSE_DOWN__"), "");
    EXPECT_EQ(handle("__WEBVIEW_MOUSE_MOVE__"), "");
    EXPECT_EQ(routeCount(), 0u);
    // Anything else, even close to them, is read as a message.
    handle("__WEBVIEW_MOUSE_MOVE__ ");
    EXPECT_EQ(window->scripts.size(), 1u);
}

// Without setModuleRouter, a module call gets a rejection reply naming its module and never
// reaches the invoke handler.
TEST(BridgeWithoutRouter, RefusesModuleCallsAsNotEnabled) {
    auto const key = makeKey(3);
    std::vector<InvokeCall> handled;
    Bridge bridge(key, [&](InvokeCall call) { handled.push_back(std::move(call)); });
    auto window = std::make_shared<testing::RecordingWindow>();
    json message = call("host", 5, 6);
    message["__hostModule"] = "Os";
    message["__HOST_INVOKE_KEY__"] = key.text();
    bridge.handleMessage(window, message.dump());
    EXPECT_TRUE(handled.empty());
    ASSERT_EQ(window->scripts.size(), 1u);
    EXPECT_EQ(window->scripts[0],
              makeInvokeReply(Outcome::rejected(std::string(
                                  "The `Os` module is not enabled. You must enable one of its APIs in the allowlist.")),
                              5, 6));
}

// A handler that settles through the reply responder: one reply per call, to the right identifier.
TEST(BridgeSettling, EveryAcceptedCallIsSettledOnce) {
    // The handler rejects at once, while the module router posts its reply to the main-thread
    // queue, so the module reply is written last.
    auto const key = makeKey(4);
    Bridge bridge(key,
                  [](InvokeCall call) { settle(call, Outcome::rejected("command " + call.command + " not found")); });
    bridge.setModuleRouter([](std::string const& module, InvokeCall call) {
        // A module answering later from the loop.
        platform_api::postToMainThread([module, call = std::move(call)] { settle(call, Outcome::resolved(module)); });
    });
    auto window = std::make_shared<testing::RecordingWindow>();
    auto send = [&](json message) {
        message["__HOST_INVOKE_KEY__"] = key.text();
        bridge.handleMessage(window, message.dump());
    };
    send(call("nope", 1, 2));
    json module = call("host", 3, 4);
    module["__hostModule"] = "App";
    send(module);
    send(call("plugin:x", 5, 6));
    // Once the URL becomes remote, the next call is rejected by scope, even though earlier calls
    // on this same window were accepted.
    window->setUrl("https://remote/");
    send(call("open_url", 7, 8));
    // Exactly one task was posted, the module's reply, and running it writes the fourth script.
    EXPECT_EQ(testing::runPostedTasks(), 1u);

    // Scripts follow settling order: the three immediate replies in send order, then the posted
    // module reply.
    ASSERT_EQ(window->scripts.size(), 4u);
    EXPECT_EQ(window->scripts[0], makeInvokeReply(Outcome::rejected(std::string("command nope not found")), 1, 2));
    EXPECT_EQ(window->scripts[1], makeInvokeReply(Outcome::rejected(std::string("plugin x not found")), 5, 6));
    EXPECT_EQ(window->scripts[2],
              makeInvokeReply(Outcome::rejected(scopeRejectionText("main", "https://remote/")), 7, 8));
    EXPECT_EQ(window->scripts[3], makeInvokeReply(Outcome::resolved(json("App")), 3, 4));
}

// pluginNameOf removes each "plugin:" occurrence in one pass and cuts at the first bar. A prefix
// that a removal forms stays, so "pluginplugin::x" becomes "plugin:x", and "plugin:aplugin:b|c"
// becomes "ab".
TEST(PluginName, RemovesEveryPrefixUpToTheFirstBar) {
    struct Case {
        char const* name;
        char const* command;
        char const* plugin;
    };
    Case const cases[] = {
        {"simple", "plugin:fs|read", "fs"},
        {"no bar", "plugin:fs", "fs"},
        {"bar first", "plugin:|x", ""},
        {"two bars", "plugin:a|b|c", "a"},
        {"prefix after bar does not matter", "plugin:a|plugin:b", "a"},
        {"removal does not make a new prefix", "pluginplugin::x", "plugin:x"},
        {"only the prefix", "plugin:", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pluginNameOf(c.command), c.plugin);
    }
}

} // namespace
} // namespace host::bridge
