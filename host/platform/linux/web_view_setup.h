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

// window.open and new-window links get a popup window (see popup_window.h); zoom gestures are swallowed;
// the view's content manager gets the rule that blocks asset-protocol loads of every frame whose document
// is not on the app origin (compiled on the first call, which turns the main loop until it is). Call it
// before the view loads anything. Navigation, downloads and the page title are left to the engine. Main
// thread.
void connectCommonWebViewSignals(WebKitWebView* view);

// Marks `view` as the web view of a window of the shell (not a popup's), and asks for the mark. Only such
// views' documents may be served by the asset protocol. Main thread.
void markWindowWebView(WebKitWebView* view);
[[nodiscard]] bool isWindowWebView(WebKitWebView* view);

} // namespace host::gtk
