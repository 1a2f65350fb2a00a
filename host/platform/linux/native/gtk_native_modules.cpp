// Dispatch of the native-UI modules' calls.
#include "host/platform/linux/native/gtk_native_modules.h"

namespace host::gtk {

GtkNativeModules::GtkNativeModules(NativeModuleInputs const& inputs, modules::EventHub& events,
                                   security::Scopes& scopes)
    : m_drop(scopes, events), m_windows(inputs.application, inputs.builder, inputs.context, m_drop),
      m_dialogs([&application = inputs.application](platform_api::Window const& window) -> GtkWindow* {
          auto const native = application.nativeWindow(window.label());
          return native ? native->gtkWindow() : nullptr;
      }),
      m_notifications(inputs.context.packageInfo.name) {}

void GtkNativeModules::adoptOpenWindows(NativeModuleInputs const& inputs) {
    for (auto const& settings : inputs.context.configuration->windows) {
        if (auto window = inputs.application.nativeWindow(settings.label))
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

void installNativeModules(modules::ModuleRouter& router, NativeModuleInputs const& inputs) {
    auto modules = std::make_shared<GtkNativeModules>(inputs, router.events(), *router.scopes());
    modules->adoptOpenWindows(inputs);
    router.setNativeModules(std::move(modules));
}

} // namespace host::gtk
