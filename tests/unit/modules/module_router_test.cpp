/*
 * Tests the module router through RouterFixture. The fixture routes a call for a named module and
 * records the reply as an Answer: how many replies were sent, whether the call resolved, and the
 * value. It also records the exits, relaunches, started processes and opened addresses that calls
 * cause. Refusals are checked to be sent once, with exact texts, before any side effect. Window,
 * Dialog, Notification, GlobalShortcut and Clipboard calls are checked to reach a
 * RecordingNativeModules unchanged, and to be refused by name when no native modules are set.
 */
#include "host/modules/module_router.h"

#include "host/bridge/reply_responder.h"
#include "tests/unit/modules/recording_native_modules.h"
#include "tests/unit/modules/router_fixture.h"

#include <gtest/gtest.h>

namespace host::modules {
namespace {

using host::testing::Answer;
using host::testing::RecordingNativeModules;
using host::testing::RecordingWindow;
using host::testing::RouterFixture;
using nlohmann::json;

using ModuleRouting = RouterFixture;

// Shared end of every allow-list refusal; the part before it names the API that was refused.
constexpr char kAllowListTail[] = " not in the allowlist (docs/page-api.md#allow-list)";

// Each case must produce one reply that is not resolved and carries its exact text. route is given
// the whole arguments object, so a missing or mistyped message can be tested too.
TEST_F(ModuleRouting, EveryRefusalTextOnce) {
    struct Case {
        char const* name;
        std::string module;
        json arguments;
        std::string text;
    };
    // A file in the fixture's tree that lies outside the configured file scope; the refusal is
    // expected to echo the full path.
    std::string const outside = (tree / "outside.txt").string();
    // The Fs case "a/../b" is refused for its parent component even though it would resolve inside
    // home. A window label with a dot is refused like an event name with a blank.
    Case const cases[] = {
        {"module this host lacks",
         "Os",
         {{"message", {{"cmd", "platform"}}}},
         "The `Os` module is not enabled. You must enable one of its APIs in the allowlist."},
        {"no message", "App", json::object(), "missing field `message`"},
        {"message of the wrong type",
         "App",
         {{"message", "getAppName"}},
         "invalid type for field `message`: expected an object, found a string"},
        {"message without cmd", "App", {{"message", json::object()}}, "missing field `cmd`"},
        {"cmd of the wrong type",
         "App",
         {{"message", {{"cmd", 7}}}},
         "invalid type for field `cmd`: expected a string, found a number"},
        {"Shell execute",
         "Shell",
         {{"message", {{"cmd", "execute"}, {"program", "sh"}, {"args", {"-c", "id"}}}}},
         std::string("'shell > execute or shell > sidecar'") + kAllowListTail},
        {"App show", "App", {{"message", {{"cmd", "show"}}}}, "API not in the allowlist (docs/page-api.md#allow-list)"},
        {"Window operation it lacks",
         "Window",
         {{"message", {{"cmd", "fly"}}}},
         std::string("'window'") + kAllowListTail},
        {"Window manage sub-operation it lacks",
         "Window",
         {{"message", {{"cmd", "manage"}, {"data", {{"cmd", {{"type", "fly"}}}}}}}},
         std::string("'window'") + kAllowListTail},
        {"developer tools toggle",
         "Window",
         {{"message", {{"cmd", "manage"}, {"data", {{"cmd", {{"type", "__toggleDevtools"}}}}}}}},
         std::string("'devtools'") + kAllowListTail},
        {"Fs parent component",
         "Fs",
         {{"message", {{"cmd", "readFile"}, {"path", (home / "a/../b").string()}}}},
         "cannot traverse directory, rewrite the path without the use of `../`"},
        {"Fs path outside the scope",
         "Fs",
         {{"message", {{"cmd", "readFile"}, {"path", outside}}}},
         "path not allowed on the configured scope: " + outside},
        {"Shell open address the pattern refuses",
         "Shell",
         {{"message", {{"cmd", "open"}, {"path", "file:///etc/passwd"}}}},
         R"(failed to open: Scoped command argument at position 0 was found, but failed regex validation ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)"},
        {"Shell open program it does not know",
         "Shell",
         {{"message", {{"cmd", "open"}, {"path", "https://example.com"}, {"with", "netscape"}}}},
         "unknown program name: netscape"},
        {"event name with a blank",
         "Event",
         {{"message", {{"cmd", "emit"}, {"event", "file drop"}}}},
         "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."},
        {"window label with a dot",
         "Window",
         {{"message", {{"cmd", "createWebview"}, {"options", {{"label", "second.window"}, {"url", "index.html"}}}}}},
         "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."},
        {"operation another module lacks",
         "Process",
         {{"message", {{"cmd", "kill"}}}},
         "unknown operation `kill`, expected one of `exit`, `relaunch`"},
        {"native module not installed",
         "Clipboard",
         {{"message", {{"cmd", "readText"}}}},
         "The Clipboard module has no native implementation in this build of the host."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Answer const answer = route(c.module, c.arguments);
        EXPECT_EQ(answer.replies, 1u);
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, c.text);
    }
    // None of the Shell cases may have opened an address or started a program, even the ones
    // refused late.
    EXPECT_TRUE(opener->opened.empty());
    EXPECT_TRUE(started.empty());
}

TEST_F(ModuleRouting, ModulesThisHostLacksAreRefusedByName) {
    // Module names match exactly, so lower case and a trailing blank are refused like missing
    // modules, and the refusal echoes the name as it was given.
    for (std::string const name : {"Os", "Path", "Http", "Cli", "Updater", "app", "fs", "", "App "}) {
        SCOPED_TRACE(name);
        Answer const answer = call(name, {{"cmd", "anything"}});
        EXPECT_EQ(answer.replies, 1u);
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value,
                  "The `" + name + "` module is not enabled. You must enable one of its APIs in the allowlist.");
    }
}

// The refusal must not depend on the arguments: empty, valid, mistyped and unrelated argument sets
// all get the same allow-list text for every operation in the family.
TEST_F(ModuleRouting, ShellExecuteFamilyIsRefusedBeforeAnythingRuns) {
    json const argumentSets[] = {json::object(),
                                 {{"program", "sh"}, {"args", {"-c", "touch /tmp/kelsor-pwned"}}},
                                 {{"program", 5}, {"args", "not a list"}, {"pid", -1}},
                                 {{"buffer", "x"}, {"path", "https://example.com"}, {"with", "firefox"}}};
    for (std::string const operation : {"execute", "executeAndReturn", "stdinWrite", "killChild"}) {
        for (json const& arguments : argumentSets) {
            SCOPED_TRACE(operation + " " + arguments.dump());
            json message = arguments;
            message["cmd"] = operation;
            Answer const answer = call("Shell", message);
            EXPECT_FALSE(answer.resolved);
            EXPECT_EQ(answer.value, std::string("'shell > execute or shell > sidecar'") + kAllowListTail);
        }
    }
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(opener->opened.empty());
    // A file the shell command would have created must not exist, which proves the command never
    // ran.
    EXPECT_FALSE(std::filesystem::exists("/tmp/kelsor-pwned"));
}

// show and hide are known operations but refused by the allow list, while an unknown name gets a
// refusal listing all five operations in order.
TEST_F(ModuleRouting, AppAnswers) {
    struct Case {
        char const* operation;
        bool resolved;
        json value;
    };
    Case const cases[] = {
        {"getAppVersion", true, "1.0.0"},
        {"getAppName", true, "Varnokel Kelsor"},
        {"getHostVersion", true, "1.0.0"},
        {"show", false, "API not in the allowlist (docs/page-api.md#allow-list)"},
        {"hide", false, "API not in the allowlist (docs/page-api.md#allow-list)"},
        {"getBrindleVersion", false,
         "unknown operation `getBrindleVersion`, expected one of `getAppVersion`, `getAppName`, `getHostVersion`, "
         "`show`, `hide`"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.operation);
        Answer const answer = call("App", {{"cmd", c.operation}});
        EXPECT_EQ(answer.replies, 1u);
        EXPECT_EQ(answer.resolved, c.resolved);
        EXPECT_EQ(answer.value, c.value);
    }
}

TEST_F(ModuleRouting, ProcessExitAndRelaunchGoThroughTheHooks) {
    // Without a code, exit hands 0 to the hook, as the first recorded code shows.
    EXPECT_TRUE(call("Process", {{"cmd", "exit"}}).resolved);
    EXPECT_TRUE(call("Process", {{"cmd", "exit"}, {"code", 3}}).resolved);
    EXPECT_TRUE(call("Process", {{"cmd", "exit"}, {"code", -1}}).resolved);
    EXPECT_EQ(exitCodes, (std::vector<int>{0, 3, -1}));

    // Codes must be integers that fit in 32 bits: 4294967296 is 2 to the 32nd, past the upper
    // limit, and 1.5 is not whole.
    Answer const badType = call("Process", {{"cmd", "exit"}, {"code", "3"}});
    EXPECT_EQ(badType.value, "invalid type for field `code`: expected an integer, found a string");
    Answer const tooLarge = call("Process", {{"cmd", "exit"}, {"code", 4294967296LL}});
    EXPECT_EQ(tooLarge.value, "invalid value for field `code`: expected an integer from -2147483648 to 2147483647");
    Answer const fraction = call("Process", {{"cmd", "exit"}, {"code", 1.5}});
    EXPECT_FALSE(fraction.resolved);
    // None of the three refused exits reached the hook, so only the first three codes are
    // recorded.
    EXPECT_EQ(exitCodes.size(), 3u);

    EXPECT_TRUE(call("Process", {{"cmd", "relaunch"}}).resolved);
    // Once the hook reports a failure, relaunch replies with that text unchanged.
    relaunchFailure = "No such file or directory (os error 2)";
    Answer const failed = call("Process", {{"cmd", "relaunch"}});
    EXPECT_FALSE(failed.resolved);
    EXPECT_EQ(failed.value, "No such file or directory (os error 2)");
    // Both relaunches called the hook, the failing one too.
    EXPECT_EQ(relaunches, 2);
}

// Each manage call is handed to the native side with its index in kWindowManageOperations, its
// label and its payload as sent, and the recording answers with the operation's name.
TEST_F(ModuleRouting, WindowManageHandsEverySubOperationOnInOrder) {
    auto native = std::make_shared<RecordingNativeModules>();
    router->setNativeModules(native);
    for (std::size_t i = 0; i < kWindowManageOperations.size(); ++i) {
        std::string const type(kWindowManageOperations[i]);
        SCOPED_TRACE(type);
        Answer const answer =
            call("Window", {{"cmd", "manage"},
                            {"data", {{"label", "main"}, {"cmd", {{"type", type}, {"payload", {{"n", i}}}}}}}});
        EXPECT_TRUE(answer.resolved);
        EXPECT_EQ(answer.value, type);
        ASSERT_EQ(native->windows.size(), i + 1);
        EXPECT_EQ(native->windows.back().operation, WindowOperation::Manage);
        EXPECT_EQ(native->windows.back().manageIndex, i);
        EXPECT_EQ(native->windows.back().label, std::optional<std::string>("main"));
        EXPECT_EQ(native->windows.back().payload, (json{{"n", i}}));
    }
    // Pins the list's order: queries end with "theme", changes start with "center", and
    // "__toggleMaximize" is last.
    EXPECT_EQ(kWindowManageOperations[kWindowQueryCount - 1], "theme");
    EXPECT_EQ(kWindowManageOperations[kWindowQueryCount], "center");
    EXPECT_EQ(kWindowManageOperations.back(), "__toggleMaximize");

    // The drag-region press as the start-up scripts send it: no label, no payload.
    Answer const drag = call("Window", {{"cmd", "manage"}, {"data", {{"cmd", {{"type", "startDragging"}}}}}});
    EXPECT_TRUE(drag.resolved);
    EXPECT_FALSE(native->windows.back().label);
    EXPECT_TRUE(native->windows.back().payload.is_null());
}

// Malformed messages must be refused by the router before RecordingNativeModules records any
// window call.
TEST_F(ModuleRouting, WindowMessagesAreDecodedBeforeTheNativeSideSeesThem) {
    auto native = std::make_shared<RecordingNativeModules>();
    router->setNativeModules(native);
    struct Case {
        char const* name;
        json message;
        json refusal;
    };
    Case const cases[] = {
        {"manage without data", {{"cmd", "manage"}}, "missing field `data`"},
        {"manage data of the wrong type",
         {{"cmd", "manage"}, {"data", 1}},
         "invalid type for field `data`: expected an object, found a number"},
        {"manage without a sub-operation", {{"cmd", "manage"}, {"data", json::object()}}, "missing field `cmd`"},
        {"sub-operation without a type",
         {{"cmd", "manage"}, {"data", {{"cmd", json::object()}}}},
         "missing field `type`"},
        {"bad target label",
         {{"cmd", "manage"}, {"data", {{"label", "a b"}, {"cmd", {{"type", "close"}}}}}},
         "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."},
        {"createWebview without options", {{"cmd", "createWebview"}}, "missing field `options`"},
        {"createWebview without a label",
         {{"cmd", "createWebview"}, {"options", {{"url", "x.html"}}}},
         "missing field `label`"},
        {"developer tools as an operation", {{"cmd", "__toggleDevtools"}}, std::string("'devtools'") + kAllowListTail},
        {"sub-operation name as an operation", {{"cmd", "setTitle"}}, std::string("'window'") + kAllowListTail},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Answer const answer = call("Window", c.message);
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, c.refusal);
    }
    // None of the refused messages reached the native side.
    EXPECT_TRUE(native->windows.empty());

    // The allowed label characters include non-ASCII letters, as "fenêtre2" shows.
    for (std::string const label : {"second", "a-b/c:d_e", "fenêtre2"}) {
        SCOPED_TRACE(label);
        Answer const created =
            call("Window", {{"cmd", "createWebview"}, {"options", {{"label", label}, {"url", "x.html"}}}});
        EXPECT_TRUE(created.resolved);
        EXPECT_EQ(native->windows.back().label, std::optional<std::string>(label));
        EXPECT_EQ(native->windows.back().operation, WindowOperation::CreateWebview);
    }
}

// Every operation of the four modules is forwarded and answered with its own name. The native side
// must record exactly the forwarded operations, in order; "writeImage" is unknown to all four and
// is refused before forwarding.
TEST_F(ModuleRouting, NativeModulesReceiveTheirOperationsAndOnlyThose) {
    auto native = std::make_shared<RecordingNativeModules>();
    router->setNativeModules(native);
    struct ModuleOperations {
        std::string module;
        std::vector<std::string_view> operations;
    };
    ModuleOperations const modules[] = {
        {"Dialog", {kDialogOperations.begin(), kDialogOperations.end()}},
        {"Notification", {kNotificationOperations.begin(), kNotificationOperations.end()}},
        {"GlobalShortcut", {kGlobalShortcutOperations.begin(), kGlobalShortcutOperations.end()}},
        {"Clipboard", {kClipboardOperations.begin(), kClipboardOperations.end()}},
    };
    std::vector<std::string> expected;
    for (ModuleOperations const& module : modules) {
        for (std::string_view const operation : module.operations) {
            SCOPED_TRACE(module.module + "." + std::string(operation));
            Answer const answer = call(module.module, {{"cmd", operation}});
            EXPECT_TRUE(answer.resolved);
            EXPECT_EQ(answer.value, operation);
            expected.push_back(module.module + "." + std::string(operation));
        }
        Answer const unknown = call(module.module, {{"cmd", "writeImage"}});
        EXPECT_FALSE(unknown.resolved);
        // Only the start of the refusal is compared, because the list of operations differs from
        // module to module.
        EXPECT_EQ(unknown.value.get<std::string>().rfind("unknown operation `writeImage`, expected one of `", 0), 0u);
    }
    EXPECT_EQ(native->others, expected);
}

// With no native modules set, each native module is refused with a text naming it, and exactly one
// reply is sent.
TEST_F(ModuleRouting, WithoutNativeModulesEachNativeModuleIsRefusedByName) {
    struct Case {
        std::string module;
        json message;
    };
    Case const cases[] = {
        {"Window", {{"cmd", "manage"}, {"data", {{"cmd", {{"type", "title"}}}}}}},
        {"Dialog", {{"cmd", "messageDialog"}, {"message", "hi"}}},
        {"Notification", {{"cmd", "isNotificationPermissionGranted"}}},
        {"GlobalShortcut", {{"cmd", "unregisterAll"}}},
        {"Clipboard", {{"cmd", "writeText"}, {"data", "x"}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.module);
        Answer const answer = call(c.module, c.message);
        EXPECT_EQ(answer.replies, 1u);
        EXPECT_EQ(answer.value, "The " + c.module + " module has no native implementation in this build of the host.");
    }
}

} // namespace
} // namespace host::modules
