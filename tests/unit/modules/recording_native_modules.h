// Test support: a native side that records what reaches it and answers each call with the name of the
// operation it received (a manage call with its sub-operation's name).
#pragma once

#include "host/bridge/reply_responder.h"
#include "host/modules/native_modules.h"

#include <cstddef>
#include <string>
#include <vector>

namespace host::testing {

class RecordingNativeModules final : public modules::NativeModules {
  public:
    void window(bridge::InvokeCall call, modules::WindowMessage message) override {
        std::string const name(message.operation == modules::WindowOperation::Manage
                                   ? modules::kWindowManageOperations[message.manageIndex]
                                   : nameOf(modules::kWindowOperations, message.operation));
        windows.push_back(std::move(message));
        bridge::settle(call, bridge::Outcome::resolved(name));
    }
    void dialog(bridge::InvokeCall call, modules::DialogMessage message) override {
        answer("Dialog", call, nameOf(modules::kDialogOperations, message.operation));
    }
    void notification(bridge::InvokeCall call, modules::NotificationMessage message) override {
        answer("Notification", call, nameOf(modules::kNotificationOperations, message.operation));
    }
    void globalShortcut(bridge::InvokeCall call, modules::GlobalShortcutMessage message) override {
        answer("GlobalShortcut", call, nameOf(modules::kGlobalShortcutOperations, message.operation));
    }
    void clipboard(bridge::InvokeCall call, modules::ClipboardMessage message) override {
        answer("Clipboard", call, nameOf(modules::kClipboardOperations, message.operation));
    }

    std::vector<modules::WindowMessage> windows;
    std::vector<std::string> others; // "Dialog.openDialog", in order

  private:
    // The name at the operation's place; an enum value outside the list fails the test.
    template <typename Names, typename Operation> static std::string nameOf(Names const& names, Operation operation) {
        auto const index = static_cast<std::size_t>(operation);
        if (index >= names.size())
            return "(no such operation " + std::to_string(index) + ")";
        return std::string(names[index]);
    }

    void answer(std::string const& module, bridge::InvokeCall const& call, std::string const& operation) {
        others.push_back(module + "." + operation);
        bridge::settle(call, bridge::Outcome::resolved(operation));
    }
};

} // namespace host::testing
