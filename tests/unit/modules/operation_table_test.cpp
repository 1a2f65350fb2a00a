#include "host/modules/operation_table.h"

#include "host/modules/app_module.h"
#include "host/modules/native_modules.h"
#include "tests/unit/modules/router_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace host::modules {
namespace {

using host::testing::Answer;
using host::testing::RouterFixture;

// Each module's names against the operations they must read into: a list whose order slipped against
// its enum reads a name into another operation, which would run it.
template <typename Operation, std::size_t N>
void expectReadsInto(std::array<std::string_view, N> const& names,
                     std::vector<std::pair<std::string_view, Operation>> const& expected) {
    ASSERT_EQ(names.size(), expected.size()) << "every name has its row";
    for (auto const& [name, operation] : expected) {
        SCOPED_TRACE(name);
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
}

// An unknown operation of each module: near-misses of its own names and another module's names.
struct UnknownCase {
    char const* name;
    std::string module;
    std::string operation;
};

std::vector<UnknownCase> const kUnknownCases = {
    {"App, another case", "App", "GetAppName"},
    {"App, empty", "App", ""},
    {"App, another module's operation", "App", "readText"},
    {"Dialog, another case", "Dialog", "OpenDialog"},
    {"Dialog, a trailing blank", "Dialog", "messageDialog "},
    {"Dialog, an embedded NUL", "Dialog", std::string("askDialog\0", 10)},
    {"Dialog, the page function's name", "Dialog", "message"},
    {"Notification, a prefix", "Notification", "notify"},
    {"Notification, another module's operation", "Notification", "register"},
    {"Notification, empty", "Notification", ""},
    {"GlobalShortcut, another case", "GlobalShortcut", "isregistered"},
    {"GlobalShortcut, a longer name", "GlobalShortcut", "registerAllShortcuts"},
    {"Clipboard, another case", "Clipboard", "readtext"},
    {"Clipboard, a sibling operation", "Clipboard", "writeImage"},
    {"Clipboard, another module's operation", "Clipboard", "openDialog"},
};

std::span<std::string_view const> namesOf(std::string const& module) {
    if (module == "App")
        return kAppOperations;
    if (module == "Dialog")
        return kDialogOperations;
    if (module == "Notification")
        return kNotificationOperations;
    if (module == "GlobalShortcut")
        return kGlobalShortcutOperations;
    return kClipboardOperations;
}

TEST(OperationTable, AnUnknownOperationIsRefusedWithTheDecodersText) {
    auto const refused = readOperation<ClipboardOperation>(kClipboardOperations, "writeImage");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(refused.error().text, "unknown operation `writeImage`, expected one of `writeText`, `readText`");

    for (UnknownCase const& c : kUnknownCases) {
        SCOPED_TRACE(c.name);
        std::span<std::string_view const> const names = namesOf(c.module);
        std::string const expected = unknownOperation(c.operation, names);
        if (c.module == "App") {
            auto const answer = runAppOperation(c.operation);
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().text, expected);
        } else if (c.module == "Dialog") {
            auto const read = readOperation<DialogOperation>(kDialogOperations, c.operation);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text, expected);
        } else if (c.module == "Notification") {
            auto const read = readOperation<NotificationOperation>(kNotificationOperations, c.operation);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text, expected);
        } else if (c.module == "GlobalShortcut") {
            auto const read = readOperation<GlobalShortcutOperation>(kGlobalShortcutOperations, c.operation);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text, expected);
        } else {
            auto const read = readOperation<ClipboardOperation>(kClipboardOperations, c.operation);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text, expected);
        }
    }
}

using OperationRefusal = RouterFixture;

// What a module refuses on its own is what the router answers for the same call: one text per module.
TEST_F(OperationRefusal, TheModuleAndTheRouterRefuseAnUnknownOperationAlike) {
    for (UnknownCase const& c : kUnknownCases) {
        SCOPED_TRACE(c.name);
        Answer const answer = call(c.module, {{"cmd", c.operation}});
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.replies, 1u);
        EXPECT_EQ(answer.value, unknownOperation(c.operation, namesOf(c.module)));
    }
}

} // namespace
} // namespace host::modules
