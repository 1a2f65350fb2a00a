// The settings and engine signals shared by every web view of the shell.
#include "host/platform/linux/web_view_setup.h"

#include "host/platform/linux/popup_window.h"

namespace host::gtk {

namespace {

// The page gets no handle of the popup (window.open returns null): a view the engine could script from
// the opener would have to be related to it, and a related view shares the opener's message handler.
GtkWidget* onCreate(WebKitWebView* opener, WebKitNavigationAction* action, gpointer) noexcept {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    char const* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    openPopupWindow(webkit_web_view_get_context(opener), webkit_web_view_get_settings(opener),
                    uri && *uri ? uri : "about:blank");
    return nullptr;
}

// The engine has no zoom shortcut of its own, so the one thing that still zooms a page is the touchpad
// pinch; it stops here, before the web view sees it.
gboolean onEvent(GtkWidget*, GdkEvent* event, gpointer) noexcept {
    return event->type == GDK_TOUCHPAD_PINCH ? TRUE : FALSE;
}

} // namespace

GObjectPtr<WebKitSettings> makeWebViewSettings(std::optional<std::string> const& userAgent) {
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", TRUE, nullptr));
    if (userAgent)
        webkit_settings_set_user_agent(settings.get(), userAgent->c_str());
    return settings;
}

void connectCommonWebViewSignals(WebKitWebView* view) {
    g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
    gtk_widget_add_events(GTK_WIDGET(view), GDK_TOUCHPAD_GESTURE_MASK);
    g_signal_connect(view, "event", G_CALLBACK(onEvent), nullptr);
}

} // namespace host::gtk
