// Dispatch of the native-UI modules' calls.
#include "host/platform/linux/native/gtk_native_modules.h"

#include "host/bridge/reply_responder.h"
#include "host/modules/refusals.h"

namespace host::gtk {

GtkNativeModules::GtkNativeModules(WindowLookup lookup, std::string applicationName)
    : m_lookup(lookup), m_dialogs(std::move(lookup)), m_notifications(std::move(applicationName)) {}

void GtkNativeModules::window(bridge::InvokeCall call, modules::WindowMessage) {
    bridge::settle(call, bridge::Outcome::rejected(modules::noNativeImplementation(modules::kWindowModule)));
}

void GtkNativeModules::dialog(bridge::InvokeCall call, modules::NativeMessage message) {
    m_dialogs.handle(std::move(call), message);
}

void GtkNativeModules::notification(bridge::InvokeCall call, modules::NativeMessage message) {
    m_notifications.handle(std::move(call), message);
}

void GtkNativeModules::globalShortcut(bridge::InvokeCall call, modules::NativeMessage message) {
    m_globalShortcuts.handle(call, message);
}

void GtkNativeModules::clipboard(bridge::InvokeCall call, modules::NativeMessage message) {
    m_clipboard.handle(std::move(call), message);
}

} // namespace host::gtk
