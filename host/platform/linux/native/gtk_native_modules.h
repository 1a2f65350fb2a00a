// The native-UI built-in modules on GTK, as the module router reaches them (each call goes to the module
// that handles it), and their installation on the router once the configured windows exist.
#pragma once

#include "host/modules/event_hub.h"
#include "host/modules/file_drop.h"
#include "host/modules/module_router.h"
#include "host/modules/native_modules.h"
#include "host/platform/linux/native/clipboard_module.h"
#include "host/platform/linux/native/dialog_module.h"
#include "host/platform/linux/native/global_shortcut_module.h"
#include "host/platform/linux/native/notification_module.h"
#include "host/platform/linux/native/window_module.h"
#include "host/platform/linux/running_application.h"
#include "host/app/application_builder.h"
#include "host/app/application_context.h"

namespace host::gtk {

// What the native modules work with; every reference lives until the process ends.
struct NativeModuleInputs {
    RunningApplication& application;
    app::ApplicationBuilder const& builder;
    app::ApplicationContext const& context;
};

class GtkNativeModules final : public modules::NativeModules {
  public:
    // `events` delivers the file-drop events; drops grow `scopes`. Needs GTK initialised. Main thread.
    GtkNativeModules(NativeModuleInputs const& inputs, modules::EventHub& events, security::Scopes& scopes);

    void window(bridge::InvokeCall call, modules::WindowMessage message) override;
    void dialog(bridge::InvokeCall call, modules::DialogMessage message) override;
    void notification(bridge::InvokeCall call, modules::NotificationMessage message) override;
    void globalShortcut(bridge::InvokeCall call, modules::GlobalShortcutMessage message) override;
    void clipboard(bridge::InvokeCall call, modules::ClipboardMessage message) override;

    // Takes on the windows the run step made (see WindowModule::adopt). Main thread.
    void adoptOpenWindows(NativeModuleInputs const& inputs);

  private:
    modules::FileDrop m_drop;
    WindowModule m_windows;
    DialogModule m_dialogs;
    NotificationModule m_notifications;
    GlobalShortcutModule m_globalShortcuts;
    ClipboardModule m_clipboard;
};

// Makes the native modules over `router`'s events and scopes, takes on the open windows and installs
// the modules on the router. Main thread, once the configured windows exist.
void installNativeModules(modules::ModuleRouter& router, NativeModuleInputs const& inputs);

} // namespace host::gtk
