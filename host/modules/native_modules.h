// The built-in modules with native UI (Window, Dialog, Notification, GlobalShortcut, Clipboard), as
// the router hands them their calls: the operation name already read into the module's enum (an unknown
// name never gets here), the message's fields left to the module (read them with MessageFields, so the
// refusal texts match the other modules). The platform layer implements this interface;
// docs/page-api.md fixes each operation's fields and answer.
#pragma once

#include "host/bridge/invoke_call.h"
#include "host/modules/managed_window.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host::modules {

// Each module's operations: the names as the page sends them, and the enum that the router reads them
// into (readOperation in operation_table.h), in the same order.
enum class WindowOperation { CreateWebview, Manage };
inline constexpr std::array<std::string_view, 2> kWindowOperations = {"createWebview", "manage"};
// The 54 sub-operations of "manage" are kWindowManageOperations (managed_window.h), named once in the
// table that runs them.

enum class DialogOperation { Open, Save, Message, Ask, Confirm };
inline constexpr std::array<std::string_view, 5> kDialogOperations = {"openDialog", "saveDialog", "messageDialog",
                                                                      "askDialog", "confirmDialog"};
enum class NotificationOperation { Notify, RequestPermission, IsPermissionGranted };
inline constexpr std::array<std::string_view, 3> kNotificationOperations = {
    "notification", "requestNotificationPermission", "isNotificationPermissionGranted"};
enum class GlobalShortcutOperation { Register, RegisterAll, Unregister, UnregisterAll, IsRegistered };
inline constexpr std::array<std::string_view, 5> kGlobalShortcutOperations = {"register", "registerAll", "unregister",
                                                                              "unregisterAll", "isRegistered"};
enum class ClipboardOperation { WriteText, ReadText };
inline constexpr std::array<std::string_view, 2> kClipboardOperations = {"writeText", "readText"};

// Refusals of the native modules' own rules (docs/page-api.md names them).
// "a window labelled `second` already exists"
inline std::string windowLabelTaken(std::string_view label) {
    return "a window labelled `" + std::string(label) + "` already exists";
}
// "no window labelled `second`"
inline std::string noWindowLabelled(std::string_view label) {
    return "no window labelled `" + std::string(label) + "`";
}
// "shortcut `CommandOrControl+Shift+K` is already taken"
inline std::string shortcutTaken(std::string_view shortcut) {
    return "shortcut `" + std::string(shortcut) + "` is already taken";
}

// A Window call. For CreateWebview: `label` is options.label (checked against the label rule), and
// `manageIndex` is 0. For Manage: `label` is data.label when given (checked likewise; absent means the
// calling window), `manageIndex` the sub-operation's place in kWindowManageOperations, and `payload` is
// data.cmd.payload (null when absent).
struct WindowMessage {
    WindowOperation operation = WindowOperation::CreateWebview;
    std::optional<std::string> label;
    std::size_t manageIndex = 0;
    nlohmann::json payload;
    nlohmann::json message; // the whole message object
};

// A call of one of the other native modules: its operation, and the whole message object.
template <typename Operation> struct NativeMessage {
    Operation operation;
    nlohmann::json message;
};
using DialogMessage = NativeMessage<DialogOperation>;
using NotificationMessage = NativeMessage<NotificationOperation>;
using GlobalShortcutMessage = NativeMessage<GlobalShortcutOperation>;
using ClipboardMessage = NativeMessage<ClipboardOperation>;

class NativeModules {
  public:
    virtual ~NativeModules() = default;

    // Each is called on the main thread and settles `call` exactly once, with bridge::settle on the main
    // thread or bridge::respond from any other, before or after it returns.
    virtual void window(bridge::InvokeCall call, WindowMessage message) = 0;
    virtual void dialog(bridge::InvokeCall call, DialogMessage message) = 0;
    virtual void notification(bridge::InvokeCall call, NotificationMessage message) = 0;
    virtual void globalShortcut(bridge::InvokeCall call, GlobalShortcutMessage message) = 0;
    virtual void clipboard(bridge::InvokeCall call, ClipboardMessage message) = 0;
};

} // namespace host::modules
