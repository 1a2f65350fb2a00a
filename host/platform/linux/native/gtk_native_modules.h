// The native-UI built-in modules on GTK, as the module router reaches them (each call goes to the module
// that handles it).
#pragma once

#include "host/modules/file_drop.h"
#include "host/modules/native_modules.h"
#include "host/platform/linux/native/clipboard_module.h"
#include "host/platform/linux/native/dialog_module.h"
#include "host/platform/linux/native/global_shortcut_module.h"
#include "host/platform/linux/native/notification_module.h"
#include "host/platform/linux/native/window_module.h"
#include "host/platform/platform.h"

namespace host::gtk {

class GtkNativeModules final : public modules::NativeModules {
  public:
    // Takes on the configured windows open now (see WindowModule::adopt). Needs GTK initialised. Main
    // thread.
    explicit GtkNativeModules(platform::NativeModuleInputs inputs);

    void window(bridge::InvokeCall call, modules::WindowMessage message) override;
    void dialog(bridge::InvokeCall call, modules::DialogMessage message) override;
    void notification(bridge::InvokeCall call, modules::NotificationMessage message) override;
    void globalShortcut(bridge::InvokeCall call, modules::GlobalShortcutMessage message) override;
    void clipboard(bridge::InvokeCall call, modules::ClipboardMessage message) override;

  private:
    platform::NativeModuleInputs m_inputs;
    modules::FileDrop m_drop;
    WindowModule m_windows;
    DialogModule m_dialogs;
    NotificationModule m_notifications;
    GlobalShortcutModule m_globalShortcuts;
    ClipboardModule m_clipboard;
};

} // namespace host::gtk
