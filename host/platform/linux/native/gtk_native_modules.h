// The native-UI built-in modules on GTK, as the module router reaches them: each call goes to the
// module that handles it.
#pragma once

#include "host/modules/native_modules.h"
#include "host/platform/linux/native/clipboard_module.h"
#include "host/platform/linux/native/dialog_module.h"
#include "host/platform/linux/native/global_shortcut_module.h"
#include "host/platform/linux/native/notification_module.h"
#include "host/platform/linux/native/window_lookup.h"

#include <string>

namespace host::gtk {

class GtkNativeModules final : public modules::NativeModules {
  public:
    // `lookup` finds a calling window's GtkWindow (dialogs are modal to it); `applicationName` signs the
    // notifications. Needs GTK initialised. Main thread.
    GtkNativeModules(WindowLookup lookup, std::string applicationName);

    void window(bridge::InvokeCall call, modules::WindowMessage message) override;
    void dialog(bridge::InvokeCall call, modules::NativeMessage message) override;
    void notification(bridge::InvokeCall call, modules::NativeMessage message) override;
    void globalShortcut(bridge::InvokeCall call, modules::NativeMessage message) override;
    void clipboard(bridge::InvokeCall call, modules::NativeMessage message) override;

  private:
    WindowLookup m_lookup;
    DialogModule m_dialogs;
    NotificationModule m_notifications;
    GlobalShortcutModule m_globalShortcuts;
    ClipboardModule m_clipboard;
};

} // namespace host::gtk
