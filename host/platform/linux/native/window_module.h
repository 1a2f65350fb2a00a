// The Window module on GTK: "createWebview" opens a labelled window with its own web view the one way
// the host opens windows, and "manage" runs its sub-operations on the labelled window it
// names.
#pragma once

#include "host/bridge/invoke_call.h"
#include "host/modules/file_drop.h"
#include "host/modules/native_modules.h"
#include "host/platform/linux/native/gtk_managed_window.h"
#include "host/platform/linux/native_window.h"
#include "host/platform/platform.h"
#include "host/platform_api/application.h"

#include <map>
#include <string>

namespace host::gtk {

class WindowModule {
  public:
    // Every reference must outlive the module (they live until the process ends).
    WindowModule(platform_api::Application const& windows, platform::WindowOpener const& openWindow,
                 modules::FileDrop& drop)
        : m_windows(windows), m_openWindow(openWindow), m_drop(drop) {}

    // Runs one Window call and settles it before returning. "createWebview": refuses a label in use
    // (windowLabelTaken) and ill-typed options; otherwise the window exists when the call resolves with
    // null, with the same start-up scripts (its own label written in) and its page loading. "manage":
    // the window of data.label, or the calling window; refuses a label that names no open window
    // (noWindowLabelled). The router has refused an operation the module lacks already. Main
    // thread.
    void handle(bridge::InvokeCall const& call, modules::WindowMessage const& message);

    // Takes on a window the run step made: its traits from the configuration, and the drop target when
    // its settings take drops. Main thread.
    void adopt(std::shared_ptr<NativeWindow> const& window, config::WindowSettings const& settings);

  private:
    platform_api::Application const& m_windows;
    platform::WindowOpener const& m_openWindow;
    modules::FileDrop& m_drop;
    // By label; a window made again under a label gets fresh traits.
    std::map<std::string, WindowTraits, std::less<>> m_traits;
};

} // namespace host::gtk
