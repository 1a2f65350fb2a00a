// Popup windows for window.open.
#include "host/platform/linux/popup_window.h"

#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/linux/web_view_setup.h"

#include <gtk/gtk.h>

namespace host::gtk {

namespace {

// The size every popup opens at, in logical pixels, since openPopupWindow is given no size to use.
constexpr int kDefaultPopupWidth = 800;
constexpr int kDefaultPopupHeight = 600;

// The page's window.close(): destroying the window takes its web view with it.
void onClose(GtkWidget* window, WebKitWebView*) noexcept {
    gtk_widget_destroy(window);
}

// Mirrors the page's title in the title bar; a page with no title gives an empty one.
void onTitleChanged(GtkWindow* window, GParamSpec*, WebKitWebView* view) noexcept {
    char const* title = webkit_web_view_get_title(view);
    gtk_window_set_title(window, title ? title : "");
}

} // namespace

void openPopupWindow(WebKitWebContext* context, WebKitSettings* settings, std::string const& uri) {
    // A content manager of its own, so none of the labelled windows' start-up scripts or message
    // handler reach the popup.
    auto contentManager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    auto const owned = GObjectPtr<WebKitWebView>::adopt(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                     contentManager.get(), "settings", settings, nullptr)));
    WebKitWebView* view = owned.get();
    // GTK's list of top-level windows owns the window until it is destroyed, and the window its view.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kDefaultPopupWidth, kDefaultPopupHeight);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    connectCommonWebViewSignals(view);
    // Swapped, so the window arrives as the first argument, as both handlers expect.
    g_signal_connect_swapped(view, "close", G_CALLBACK(onClose), window);
    g_signal_connect_swapped(view, "notify::title", G_CALLBACK(onTitleChanged), window);
    gtk_widget_show_all(window);
    // Loaded last, so the close and title handlers are already connected when the first page
    // starts.
    webkit_web_view_load_uri(view, uri.c_str());
}

} // namespace host::gtk
