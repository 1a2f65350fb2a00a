// The plain popup window that a page's window.open (or a new-window link) gets: not a labelled window,
// with a web view of its own that has no start-up scripts and no message handler, so nothing it shows
// can post to the host, let alone pass for the window that opened it.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace host::gtk {

// Opens `uri` in a new top-level window whose web view uses `context` (so it shares the profile and is
// served by the app scheme) but is not related to the opener: the engine would give a related view the
// opener's content manager, and with it the opener's scripts and message handler. The popup closes on
// window.close() and on the user's close. Main thread.
void openPopupWindow(WebKitWebContext* context, WebKitSettings* settings, std::string const& uri);

} // namespace host::gtk
