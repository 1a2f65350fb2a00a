// Popup windows for window.open.
#include "host/platform/linux/popup_window.h"

#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/linux/web_view_setup.h"

#include <gtk/gtk.h>

namespace host::gtk {

namespace {

constexpr int kDefaultPopupWidth = 800;
constexpr int kDefaultPopupHeight = 600;

void onReadyToShow(GtkWindow* window, WebKitWebView* view) noexcept {
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    if (geometry.width > 0 && geometry.height > 0)
        gtk_window_resize(window, geometry.width, geometry.height);
    gtk_widget_show_all(GTK_WIDGET(window));
}

void onClose(GtkWidget* window, WebKitWebView*) noexcept { gtk_widget_destroy(window); }

void onTitleChanged(GtkWindow* window, GParamSpec*, WebKitWebView* view) noexcept {
    char const* title = webkit_web_view_get_title(view);
    gtk_window_set_title(window, title ? title : "");
}

} // namespace

WebKitWebView* openPopupWindow(WebKitWebView* opener) {
    // A content manager of its own: the popup's documents get none of the labelled window's start-up
    // scripts and have no message handler to post through, so they can never pass for that window.
    auto contentManager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                              contentManager.get(), "settings",
                                              webkit_web_view_get_settings(opener), nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kDefaultPopupWidth, kDefaultPopupHeight);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    connectCommonWebViewSignals(view);
    g_signal_connect_swapped(view, "ready-to-show", G_CALLBACK(onReadyToShow), window);
    g_signal_connect_swapped(view, "close", G_CALLBACK(onClose), window);
    g_signal_connect_swapped(view, "notify::title", G_CALLBACK(onTitleChanged), window);
    return view;
}

} // namespace host::gtk
