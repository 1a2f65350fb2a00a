// Dispatch of the native-UI modules' calls.
#include "host/platform/linux/native/gtk_native_modules.h"

#include "host/platform/linux/native_window.h"

namespace host::gtk {

// Members initialise in the header's declaration order: m_inputs is moved in first, then m_drop
// and m_windows take its parts, and m_windows takes m_drop. Reordering those declarations would
// hand them moved-from or unbuilt members.
GtkNativeModules::GtkNativeModules(platform::NativeModuleInputs inputs)
    : m_inputs(std::move(inputs)), m_drop(m_inputs.scopes, m_inputs.events),
      m_windows(m_inputs.windows, m_inputs.openWindow, m_drop),
      m_dialogs([&windows = m_inputs.windows](platform_api::Window const& window) -> GtkWindow* {
          auto const native = nativeWindowOf(windows, window.label());
          return native ? native->gtkWindow() : nullptr;
      }),
      m_notifications(m_inputs.applicationName) {
    // Only configured windows already open are adopted here; labels without an open window are
    // skipped, and windows created later are adopted by WindowModule::handle.
    for (auto const& settings : m_inputs.configuration.windows) {
        if (auto window = nativeWindowOf(m_inputs.windows, settings.label))
            m_windows.adopt(window, settings);
    }
}

void GtkNativeModules::window(bridge::InvokeCall call, modules::WindowMessage message) {
    m_windows.handle(call, message);
}

void GtkNativeModules::dialog(bridge::InvokeCall call, modules::DialogMessage message) {
    m_dialogs.handle(std::move(call), message);
}

void GtkNativeModules::notification(bridge::InvokeCall call, modules::NotificationMessage message) {
    m_notifications.handle(std::move(call), message);
}

void GtkNativeModules::globalShortcut(bridge::InvokeCall call, modules::GlobalShortcutMessage message) {
    m_globalShortcuts.handle(call, message);
}

void GtkNativeModules::clipboard(bridge::InvokeCall call, modules::ClipboardMessage message) {
    m_clipboard.handle(std::move(call), message);
}

} // namespace host::gtk
