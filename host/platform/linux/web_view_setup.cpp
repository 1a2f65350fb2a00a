// The settings and engine signals shared by every web view of the shell.
#include "host/platform/linux/web_view_setup.h"

#include "host/platform/linux/popup_window.h"
#include "host/platform_api/app_origin.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <string>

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

// The rule that ties every asset-protocol load to the frame that makes it: the engine blocks, in the web
// process, each load of the asset scheme (image, script, style sheet, CSS url(), fetch, a redirect there)
// unless the document of the frame making it is on the app origin. A cross-origin
// frame inside the app page sends no Origin and no Referer with such loads, and the web process extension
// sees no frame for a request, so this is where the requesting frame is known. The frame address is
// compared with its letter case, as the app-origin rule does for the host (the engine lower-cases only
// the scheme). A frame's own document load is judged by the document the frame holds before it (a new
// frame's "about:blank"), so an asset file never becomes a frame's document, not even in the app page.
std::string assetFrameRule() {
    std::string origin;
    for (char const c : platform_api::kAppOrigin) {
        if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos)
            origin.push_back('\\');
        origin.push_back(c);
    }
    // JSON text: each backslash of the pattern doubled.
    std::string json;
    for (char const c : origin) {
        if (c == '\\')
            json.push_back('\\');
        json.push_back(c);
    }
    std::string const scheme(platform_api::kAssetScheme);
    return R"([{"trigger":{"url-filter":"^)" + scheme + R"(:","unless-frame-url":["^)" + json + R"([/?#]","^)" + json +
           R"($"],"frame-url-filter-is-case-sensitive":true},"action":{"type":"block"}}])";
}

// The compiled rule, made once per process and kept for the process's life (every web view adds it). The
// engine compiles it asynchronously; the first web view must not load before it holds the rule, so the
// main loop turns here until the compiler answers.
WebKitUserContentFilter* assetFrameFilter() {
    static WebKitUserContentFilter* const filter = [] {
        struct Compiling {
            bool done = false;
            WebKitUserContentFilter* filter = nullptr;
        } compiling;
        g_autofree char* folder = g_dir_make_tmp("kelsor-rules-XXXXXX", nullptr);
        if (!folder) {
            std::fputs("no folder for the asset frame rule; frames of other origins are not held back\n", stderr);
            return static_cast<WebKitUserContentFilter*>(nullptr);
        }
        auto store = GObjectPtr<WebKitUserContentFilterStore>::adopt(webkit_user_content_filter_store_new(folder));
        std::string const rule = assetFrameRule();
        g_autoptr(GBytes) source = g_bytes_new(rule.data(), rule.size());
        webkit_user_content_filter_store_save(
            store.get(), "asset-frames", source, nullptr,
            [](GObject* object, GAsyncResult* result, gpointer data) {
                auto& state = *static_cast<Compiling*>(data);
                g_autoptr(GError) error = nullptr;
                state.filter =
                    webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
                if (!state.filter)
                    std::fprintf(stderr, "the asset frame rule does not compile: %s\n",
                                 errorText(error, "no reason given").c_str());
                state.done = true;
            },
            &compiling);
        while (!compiling.done)
            g_main_context_iteration(nullptr, TRUE);
        // The compiled rule is mapped into memory by now; its files are not needed again.
        {
            g_autoptr(GDir) dir = g_dir_open(folder, 0, nullptr);
            while (char const* name = dir ? g_dir_read_name(dir) : nullptr) {
                g_autofree char* path = g_build_filename(folder, name, nullptr);
                g_remove(path);
            }
        }
        g_rmdir(folder);
        return compiling.filter;
    }();
    return filter;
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
    if (WebKitUserContentFilter* filter = assetFrameFilter())
        webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view), filter);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
    gtk_widget_add_events(GTK_WIDGET(view), GDK_TOUCHPAD_GESTURE_MASK);
    g_signal_connect(view, "event", G_CALLBACK(onEvent), nullptr);
}

namespace {
constexpr char kWindowViewKey[] = "kelsor-window-view";
} // namespace

void markWindowWebView(WebKitWebView* view) {
    g_object_set_data(G_OBJECT(view), kWindowViewKey, GINT_TO_POINTER(1));
}

bool isWindowWebView(WebKitWebView* view) {
    return view && g_object_get_data(G_OBJECT(view), kWindowViewKey) != nullptr;
}

} // namespace host::gtk
