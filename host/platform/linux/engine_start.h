// Starting the web engine for a window's web view, so that the engine itself tells whether it can.
#pragma once

#include "host/config/window_settings.h"
#include "host/platform/linux/native_window.h"
#include "host/platform/platform.h"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace host::gtk {

// Attaches the web view to `window` and has the engine start the view's web process without loading
// anything into it (no start-up script runs in the empty document). The engine starts its network
// process with the context's first web view and a web process for the view, each from the folder of
// helper programs fixed when the engine was built; when it cannot start one, it ends the process from
// inside its own code. While it starts here, that ending becomes the build error of the window's web
// view, handed to `failStart`, which does not return. Main thread.
void startEngine(NativeWindow& window, WebKitWebContext* context, config::WindowSettings const& settings,
                 std::vector<std::string> const& startupScripts, platform::BuildFailureHandler const& failStart);

} // namespace host::gtk
