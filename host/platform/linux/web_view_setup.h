// What every web view of the shell has in common: its settings and the engine signals it answers the
// same way, labelled window or popup.
#pragma once

#include "host/platform/linux/gobject_ptr.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace host::gtk {

// Developer tools off; the engine's context menus and accelerator keys stay on; script may open windows
// (they become popups); `userAgent` replaces the engine's own when set. Main thread.
[[nodiscard]] GObjectPtr<WebKitSettings> makeWebViewSettings(std::optional<std::string> const& userAgent);

// window.open and new-window links get a popup window (see popup_window.h); zoom gestures are swallowed.
// Navigation, downloads and the page title are left to the engine. Main thread.
void connectCommonWebViewSignals(WebKitWebView* view);

} // namespace host::gtk
