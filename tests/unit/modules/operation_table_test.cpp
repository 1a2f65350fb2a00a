/*
 * Tests that each module's list of operation names maps, place by place, onto its operation enum,
 * and that an unknown name is refused with the decoder's text. It then checks that, through the
 * router, every module refuses an unknown operation with its own text before anything runs.
 * refusalOf builds each expected text from the same name lists the decoders read. The router test
 * runs its cases twice, first without native modules and then with a recording one, and finally
 * checks that no side effect was recorded.
 */
#include "host/modules/operation_table.h"

#include "host/modules/app_module.h"
#include "host/modules/fs_module.h"
#include "host/modules/module_router.h"
#include "host/modules/native_modules.h"
#include "host/modules/shell_module.h"
#include "tests/unit/modules/recording_native_modules.h"
#include "tests/unit/modules/router_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace host::modules {
namespace {

using host::testing::Answer;
using host::testing::RouterFixture;
using nlohmann::json;

// Each module's names against the operations they must read into: a list whose order slipped against
// its enum reads a name into another operation, which would run it.
template <typename Operation, std::size_t N>
void expectReadsInto(std::array<std::string_view, N> const& names,
                     std::vector<std::pair<std::string_view, Operation>> const& expected) {
    // Equal sizes catch a name added to the list without a row here, or a row without its name.
    // ASSERT stops before the per-name loop so a short list isn't read past.
    ASSERT_EQ(names.size(), expected.size()) << "every name has its row";
    for (auto const& [name, operation] : expected) {
        SCOPED_TRACE(name);
        // The read must land on the expected enum value; a mismatch means the list's order and the
        // enum's order differ.
        auto const read = readOperation<Operation>(names, name);
        ASSERT_TRUE(read) << read.error().text;
        EXPECT_EQ(*read, operation);
    }
}

TEST(OperationTable, EveryNameReadsIntoItsOwnOperation) {
    expectReadsInto<AppOperation>(kAppOperations, {{"getAppVersion", AppOperation::GetAppVersion},
                                                   {"getAppName", AppOperation::GetAppName},
                                                   {"getHostVersion", AppOperation::GetHostVersion},
                                                   {"show", AppOperation::Show},
                                                   {"hide", AppOperation::Hide}});
    // Window lists only two top-level operations. Other window calls reach the native side as
    // Manage with a sub-operation, which is why "setTitle" is an unknown operation below.
    expectReadsInto<WindowOperation>(
        kWindowOperations, {{"createWebview", WindowOperation::CreateWebview}, {"manage", WindowOperation::Manage}});
    expectReadsInto<DialogOperation>(kDialogOperations, {{"openDialog", DialogOperation::Open},
                                                         {"saveDialog", DialogOperation::Save},
                                                         {"messageDialog", DialogOperation::Message},
                                                         {"askDialog", DialogOperation::Ask},
                                                         {"confirmDialog", DialogOperation::Confirm}});
    expectReadsInto<NotificationOperation>(
        kNotificationOperations, {{"notification", NotificationOperation::Notify},
                                  {"requestNotificationPermission", NotificationOperation::RequestPermission},
                                  {"isNotificationPermissionGranted", NotificationOperation::IsPermissionGranted}});
    expectReadsInto<GlobalShortcutOperation>(kGlobalShortcutOperations,
                                             {{"register", GlobalShortcutOperation::Register},
                                              {"registerAll", GlobalShortcutOperation::RegisterAll},
                                              {"unregister", GlobalShortcutOperation::Unregister},
                                              {"unregisterAll", GlobalShortcutOperation::UnregisterAll},
                                              {"isRegistered", GlobalShortcutOperation::IsRegistered}});
    expectReadsInto<ClipboardOperation>(kClipboardOperations, {{"writeText", ClipboardOperation::WriteText},
                                                               {"readText", ClipboardOperation::ReadText}});
    // The module names are the list compared at the end of the router test, to prove every module
    // has at least one unknown case.
    expectReadsInto<Module>(kModuleNames, {{"App", Module::App},
                                           {"Process", Module::Process},
                                           {"Fs", Module::Fs},
                                           {"Window", Module::Window},
                                           {"Shell", Module::Shell},
                                           {"Event", Module::Event},
                                           {"Dialog", Module::Dialog},
                                           {"Notification", Module::Notification},
                                           {"GlobalShortcut", Module::GlobalShortcut},
                                           {"Clipboard", Module::Clipboard}});
    expectReadsInto<ProcessOperation>(kProcessOperations,
                                      {{"exit", ProcessOperation::Exit}, {"relaunch", ProcessOperation::Relaunch}});
    expectReadsInto<EventOperation>(
        kEventOperations,
        {{"listen", EventOperation::Listen}, {"unlisten", EventOperation::Unlisten}, {"emit", EventOperation::Emit}});
    expectReadsInto<ShellOperation>(kShellOperations, {{"open", ShellOperation::Open},
                                                       {"execute", ShellOperation::Execute},
                                                       {"executeAndReturn", ShellOperation::ExecuteAndReturn},
                                                       {"stdinWrite", ShellOperation::StdinWrite},
                                                       {"killChild", ShellOperation::KillChild}});
    expectReadsInto<FsOperation>(kFsOperations, {{"readFile", FsOperation::ReadFile},
                                                 {"readTextFile", FsOperation::ReadTextFile},
                                                 {"writeFile", FsOperation::WriteFile},
                                                 {"readDir", FsOperation::ReadDir},
                                                 {"copyFile", FsOperation::CopyFile},
                                                 {"createDir", FsOperation::CreateDir},
                                                 {"removeDir", FsOperation::RemoveDir},
                                                 {"removeFile", FsOperation::RemoveFile},
                                                 {"renameFile", FsOperation::RenameFile},
                                                 {"exists", FsOperation::Exists}});
}

// An unknown operation of each module: near-misses of its own names and another module's names. Each
// module refuses it with its own text: the list of its own names, or for Window the allow-list refusal.
struct UnknownCase {
    // Label given to SCOPED_TRACE.
    char const* name;
    // Module the call is routed to, one of kModuleNames.
    std::string module;
    // Sent as the message's cmd.
    std::string operation;
};

// The NUL cases are built with an explicit length so the NUL stays in the string. Built from a
// plain literal, the string would stop at the NUL and become a known name such as "exists".
// Trailing blanks, other cases and prefixes check that only an exact name matches.
std::vector<UnknownCase> const kUnknownCases = {
    {"App, another case", "App", "GetAppName"},
    {"App, empty", "App", ""},
    {"App, another module's operation", "App", "readText"},
    {"Process, a sibling operation", "Process", "kill"},
    {"Process, another case", "Process", "Exit"},
    {"Fs, another case", "Fs", "readfile"},
    {"Fs, a sibling operation", "Fs", "removeDirAll"},
    {"Fs, an embedded NUL", "Fs", std::string("exists\0", 7)},
    {"Window, a sub-operation's name", "Window", "setTitle"},
    {"Window, another case", "Window", "CreateWebview"},
    {"Window, empty", "Window", ""},
    {"Window, the developer tools toggle", "Window", "__toggleDevtools"},
    {"Shell, a sibling operation", "Shell", "sidecar"},
    {"Shell, a trailing blank", "Shell", "open "},
    {"Shell, another case", "Shell", "Execute"},
    {"Event, a sibling operation", "Event", "once"},
    {"Event, another module's operation", "Event", "notification"},
    {"Dialog, another case", "Dialog", "OpenDialog"},
    {"Dialog, a trailing blank", "Dialog", "messageDialog "},
    {"Dialog, an embedded NUL", "Dialog", std::string("askDialog\0", 10)},
    {"Dialog, the page function's name", "Dialog", "message"},
    {"Notification, a prefix", "Notification", "notify"},
    {"Notification, another module's operation", "Notification", "register"},
    {"Notification, empty", "Notification", ""},
    {"GlobalShortcut, another case", "GlobalShortcut", "isregistered"},
    {"GlobalShortcut, a capital", "GlobalShortcut", "Register"},
    {"GlobalShortcut, a longer name", "GlobalShortcut", "registerAllShortcuts"},
    {"Clipboard, another case", "Clipboard", "readtext"},
    {"Clipboard, a sibling operation", "Clipboard", "writeImage"},
    {"Clipboard, another module's operation", "Clipboard", "openDialog"},
};

// The one text each module refuses `operation` with, written out from the module's list of names.
std::string refusalOf(std::string const& module, std::string const& operation) {
    // Window's refusal is not a name list but this allow-list text, prefixed with a quoted
    // category.
    std::string const allowList = " not in the allowlist (docs/page-api.md#allow-list)";
    // Window has no entry, so it is handled before names.at, which would otherwise throw. Shell's
    // names are written out here rather than taken from kShellOperations; they are the same five
    // the first test reads.
    std::map<std::string, std::vector<std::string_view>> const names = {
        {"App", {kAppOperations.begin(), kAppOperations.end()}},
        {"Process", {kProcessOperations.begin(), kProcessOperations.end()}},
        {"Fs", {kFsOperations.begin(), kFsOperations.end()}},
        {"Shell", {"open", "execute", "executeAndReturn", "stdinWrite", "killChild"}},
        {"Event", {kEventOperations.begin(), kEventOperations.end()}},
        {"Dialog", {kDialogOperations.begin(), kDialogOperations.end()}},
        {"Notification", {kNotificationOperations.begin(), kNotificationOperations.end()}},
        {"GlobalShortcut", {kGlobalShortcutOperations.begin(), kGlobalShortcutOperations.end()}},
        {"Clipboard", {kClipboardOperations.begin(), kClipboardOperations.end()}},
    };
    // "__toggleDevtools" is refused as 'devtools' and every other Window name as 'window'.
    if (module == "Window")
        return (operation == "__toggleDevtools" ? "'devtools'" : "'window'") + allowList;
    std::string text = "unknown operation `" + operation + "`, expected one of ";
    // The text first ends with the space after "one of", so the first name gets a bare backtick
    // and each later one ", `". For Clipboard and "writeImage" this gives "unknown operation
    // `writeImage`, expected one of `writeText`, `readText`".
    for (std::string_view const name : names.at(module))
        text += (text.ends_with(' ') ? "`" : ", `") + std::string(name) + "`";
    return text;
}

TEST(OperationTable, AnUnknownOperationIsRefusedWithTheDecodersText) {
    // Calls the decoder directly, without the router, to pin down both the error kind and the
    // exact text.
    auto const refused = readOperation<ClipboardOperation>(kClipboardOperations, "writeImage");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(refused.error().text, "unknown operation `writeImage`, expected one of `writeText`, `readText`");
    // findOperation gives no refusal text, only a found or empty result. The lookup is
    // case-sensitive, so "app" misses while "Clipboard" finds its value.
    EXPECT_FALSE(findOperation<Module>(kModuleNames, "app"));
    EXPECT_EQ(findOperation<Module>(kModuleNames, "Clipboard"), Module::Clipboard);
}

using OperationRefusal = RouterFixture;

// Every module refuses an unknown operation with its own text, before anything runs: nothing reaches the
// native side (installed or not), no program starts, no address opens, the process neither exits nor
// relaunches, no file appears. Then the same names are refused with the native side installed.
TEST_F(OperationRefusal, EveryModuleRefusesAnUnknownOperationWithItsOwnText) {
    // Collected across both runs, then compared with every module name at the end.
    std::set<std::string> modulesSeen;
    // Kept in a lambda so the same cases run unchanged before and after the native side is
    // installed.
    auto const runAll = [&] {
        for (UnknownCase const& c : kUnknownCases) {
            SCOPED_TRACE(c.name);
            // Fields that every operation of any module would take, so only the name can refuse.
            json const message = {{"cmd", c.operation},
                                  {"path", (home / "made-by-an-unknown-operation").string()},
                                  {"source", (home / "a").string()},
                                  {"destination", (home / "made-by-an-unknown-operation").string()},
                                  {"contents", {1, 2}},
                                  {"event", "tick"},
                                  {"handler", 1},
                                  {"eventId", 1},
                                  {"code", 3},
                                  {"data", "x"},
                                  {"message", "hi"},
                                  {"shortcut", "Ctrl+K"},
                                  {"options", {{"label", "other"}, {"url", "x.html"}}}};
            // call routes the message to the named module through the fixture's router and reports
            // how the call was settled.
            Answer const answer = call(c.module, message);
            // A refusal must settle the call exactly once: not left open and not answered twice.
            EXPECT_EQ(answer.replies, 1u);
            EXPECT_FALSE(answer.resolved);
            // The value must be the module's own refusal text, not a generic one from the router.
            EXPECT_EQ(answer.value, refusalOf(c.module, c.operation));
            modulesSeen.insert(c.module);
        }
    };
    runAll();
    // The recording native side logs every call that reaches it, so an operation that slipped past
    // the name check would leave an entry in windows or others.
    auto const native = std::make_shared<host::testing::RecordingNativeModules>();
    router->setNativeModules(native);
    // The second run checks that installing a native side changes nothing about refusals.
    runAll();

    // Set equality shows every module in kModuleNames has a case and no case names anything else.
    EXPECT_EQ(modulesSeen, std::set<std::string>(kModuleNames.begin(), kModuleNames.end())) << "a case per module";
    // The remaining checks cover both runs. Nothing may reach the native side, start a program,
    // open an address, exit or relaunch the process.
    EXPECT_TRUE(native->windows.empty());
    EXPECT_TRUE(native->others.empty());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(opener->opened.empty());
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_EQ(relaunches, 0);
    // This path is sent as both path and destination in every message. Any write, copy, rename or
    // directory creation that ran would leave it behind.
    EXPECT_FALSE(std::filesystem::exists(home / "made-by-an-unknown-operation"));
}

} // namespace
} // namespace host::modules
