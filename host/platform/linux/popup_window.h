// The plain popup window that a page's window.open (or a new-window link) gets: not a labelled window,
// with no start-up scripts and no message handler, so nothing it posts reaches the host.
#pragma once

#include <webkit2/webkit2.h>

namespace host::gtk {

// Makes the popup's web view, related to `opener` (same context, same web process, window.opener
// works), inside a new top-level window that shows once the engine says the view is ready. The popup
// closes on window.close() and on the user's close. Returns the view, owned by the popup window.
WebKitWebView* openPopupWindow(WebKitWebView* opener);

} // namespace host::gtk
