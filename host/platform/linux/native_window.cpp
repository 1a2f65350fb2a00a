// A labelled window: the GtkWindow from WindowSettings, its web view and the bridge's message handler.
#include "host/platform/linux/native_window.h"

#include "host/base/log_tag.h"

#include "host/bridge/document_poster.h"
#include "host/bridge/invoke_reply.h"
#include "host/platform/linux/engine_hooks.h"
#include "host/platform/linux/web_view_setup.h"
#include "host/platform/linux/window_manager_hints.h"
#include "host/platform_api/web_view_messages.h"
#include "host/assets/window_icon.h"

#include <cmath>
#include <memory>
#include <string_view>

namespace host::gtk {

struct NativeWindowSignals {
    static void onWindowDestroyed(NativeWindow* self, GtkWidget*) noexcept {
        // The registry may hold the last reference and drop it while told; keep this window alive until
        // the handler is done.
        auto keepAlive = self->shared_from_this();
        self->m_window = nullptr;
        self->m_webView = nullptr;
        if (auto handler = std::move(self->m_destroyHandler))
            handler(self->m_label);
    }

    // window.close() from the page: the window goes at once, with no close request on the way.
    static void onWebViewClose(NativeWindow* self, WebKitWebView*) noexcept {
        if (self->m_window)
            gtk_widget_destroy(GTK_WIDGET(self->m_window));
    }

    // One text that a document of this web view posted, stamped by the web process extension with the
    // posting document's own address (web_extension/document_poster.cpp).
    static gboolean onUserMessageReceived(NativeWindow* self, WebKitUserMessage* message, WebKitWebView*) noexcept {
        if (std::string_view(webkit_user_message_get_name(message)) != bridge::kPostedTextMessage)
            return FALSE;
        GVariant* parameters = webkit_user_message_get_parameters(message);
        if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssb)")))
            return TRUE;
        char const* address = nullptr;
        char const* raw = nullptr;
        gboolean topLevel = FALSE;
        g_variant_get(parameters, "(&s&sb)", &address, &raw, &topLevel);
        std::string const text(raw);
        // window.close() of the top-level document: the window goes at once, with no close request on the
        // way and whatever the document's history (the engine itself closes only a window whose history
        // holds one entry). A frame's window.close() does nothing, as in the engine.
        if (text == bridge::kCloseRequestText) {
            if (topLevel && self->m_window)
                gtk_widget_destroy(GTK_WIDGET(self->m_window));
            return TRUE;
        }
        if (platform_api::isWebViewLayerText(text) || !self->m_messageHandler)
            return TRUE;
        auto handle = self->shared_from_this();
        // Every gate that asks for this message's page reads the posting document's address.
        self->m_documentUrl = address;
        self->m_messageHandler(handle, text);
        return TRUE;
    }

    static void onLoadChanged(NativeWindow* self, WebKitLoadEvent event, WebKitWebView* view) noexcept {
        auto const& observer = engineHooks().pageLoaded;
        if (event != WEBKIT_LOAD_FINISHED || !observer)
            return;
        char const* uri = webkit_web_view_get_uri(view);
        observer(self->m_label, uri ? uri : "");
    }
};

namespace {

// The function that delivers a batch of replies: for each, in order, what the reply script does, with
// the same lookups of the window's properties and of `console` and `JSON` in the same order. `count`
// replies; `ids`, `kinds` and `values` hold, under the keys "0", "1", ..., the decimal identifier, the
// form (0 the value as it is, 1 null, 2 true, 3 false, 4 JSON.parse of the text) and, for forms 0 and 4,
// the value. An exception that the reply script would leave uncaught is reported as uncaught ones are,
// and the next reply still goes. The text never changes, so the engine compiles it once.
std::string const& replyBatchFunction() {
    static std::string const body = [] {
        std::string const warningStart =
            std::string(kHostLogTag) + " Couldn't find callback id ";
        std::string const warningEnd = std::string(" in window. This happens when the app is reloaded while ") +
                                       bridge::kNativeSideName + " is running an asynchronous operation.";
        return std::string(R"JS(for (let i = 0; i < count; i += 1) {
  const name = "_" + ids[i];
  const kind = kinds[i];
  try {
    if (window[name]) {
      window[name](kind === 0 ? values[i] : kind === 1 ? null : kind === 2 ? true :
                   kind === 3 ? false : JSON.parse(values[i]));
    } else {
      console.warn(")JS") + warningStart + "\" + ids[i] + \"" + warningEnd + R"JS(");
    }
  } catch (exception) {
    try {
      reportError(exception);
    } catch (ignored) {
    }
  }
}
)JS";
    }();
    return body;
}

// A string value that keeps `text` alive and reads it in place: the reply's bytes are not copied on the
// way to the engine. `text` must be well-formed UTF-8 without a NUL character.
GVariant* stringVariant(std::string&& text) {
    auto owned = std::make_unique<std::string>(std::move(text));
    char const* bytes = owned->c_str();
    std::size_t const size = owned->size() + 1;
    return g_variant_new_from_data(G_VARIANT_TYPE_STRING, bytes, size, TRUE, destroyHanded<std::string>,
                                   owned.release());
}

// The arguments of replyBatchFunction for `replies`.
GVariant* replyBatchArguments(std::vector<platform_api::PageReply>& replies) {
    using Form = platform_api::PageReply::Form;
    GVariantBuilder ids;
    GVariantBuilder kinds;
    GVariantBuilder values;
    g_variant_builder_init(&ids, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_init(&kinds, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_init(&values, G_VARIANT_TYPE_VARDICT);
    for (std::size_t index = 0; index < replies.size(); ++index) {
        auto& reply = replies[index];
        std::string const key = std::to_string(index);
        g_variant_builder_add(&ids, "{sv}", key.c_str(), g_variant_new_string(reply.id.c_str()));
        int kind = 0;
        switch (reply.form) {
        case Form::Text:
            g_variant_builder_add(&values, "{sv}", key.c_str(), stringVariant(std::move(reply.text)));
            break;
        case Form::Number:
            g_variant_builder_add(&values, "{sv}", key.c_str(), g_variant_new_double(reply.number));
            break;
        case Form::Null:
            kind = 1;
            break;
        case Form::True:
            kind = 2;
            break;
        case Form::False:
            kind = 3;
            break;
        case Form::JsonText:
            kind = 4;
            g_variant_builder_add(&values, "{sv}", key.c_str(), stringVariant(std::move(reply.text)));
            break;
        }
        g_variant_builder_add(&kinds, "{sv}", key.c_str(), g_variant_new_int32(kind));
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "count", g_variant_new_double(static_cast<double>(replies.size())));
    g_variant_builder_add(&arguments, "{sv}", "ids", g_variant_builder_end(&ids));
    g_variant_builder_add(&arguments, "{sv}", "kinds", g_variant_builder_end(&kinds));
    g_variant_builder_add(&arguments, "{sv}", "values", g_variant_builder_end(&values));
    return g_variant_builder_end(&arguments);
}

GObjectPtr<GdkPixbuf> pixbufOf(assets::RgbaIcon const& icon) {
    // A copy of our own: the context keeps its buffer, the pixbuf may outlive the window.
    g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    return GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width) * 4));
}

void applySizes(GtkWindow* window, config::WindowSettings const& settings) {
    // GTK sizes a server-decorated window by its client area, in logical pixels; it scales them itself.
    gtk_window_set_default_size(window, pixels(settings.width), pixels(settings.height));
    auto const extent = [](std::optional<config::WindowSettings::Pair> pair) -> std::optional<modules::Extent> {
        if (!pair)
            return std::nullopt;
        return modules::Extent{pair->first, pair->second};
    };
    setSizeHints(window, extent(settings.minSize()), extent(settings.maxSize()));
    if (auto const position = settings.position())
        gtk_window_move(window, pixels(position->first), pixels(position->second));
    else if (settings.center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

void applyFlags(GtkWindow* window, config::WindowSettings const& settings) {
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_deletable(window, settings.closable);
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_keep_above(window, settings.alwaysOnTop);
    gtk_window_set_skip_taskbar_hint(window, settings.skipTaskbar);
    gtk_window_set_focus_on_map(window, settings.focus);
    // The title-bar buttons that the settings switch off.
    if (!settings.maximizable || !settings.minimizable)
        setWindowFunctions(window, settings.maximizable, settings.minimizable);
    if (settings.maximized)
        gtk_window_maximize(window);
    if (settings.fullscreen)
        gtk_window_fullscreen(window);
    if (settings.transparent) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_window_get_screen(window)))
            gtk_widget_set_visual(GTK_WIDGET(window), visual);
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }
    // GTK has one theme per process: a set theme chooses the dark or light variant for all of it. With no
    // theme set, the system's choice stands and the web view follows GTK's.
    if (settings.theme) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     *settings.theme == config::Theme::Dark, nullptr);
    }
    // contentProtected has no X11 counterpart; titleBarStyle, hiddenTitle, acceptFirstMouse and
    // tabbingIdentifier concern macOS windows only.
}

} // namespace

Result<std::shared_ptr<NativeWindow>> NativeWindow::create(config::WindowSettings const& settings,
                                                           assets::RgbaIcon const& icon) {
    if (auto checked = assets::checkWindowIcon(icon); !checked)
        return checked.error();
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    auto native = std::make_shared<NativeWindow>(CreateKey(), settings.label, window);
    native->m_visible = settings.visible;
    native->m_focus = settings.focus;

    gtk_window_set_title(window, settings.title.c_str());
    // The label is the window's role, so that tools outside the process can tell the windows apart.
    gtk_window_set_role(window, settings.label.c_str());
    applySizes(window, settings);
    applyFlags(window, settings);
    if (!icon.rgba.empty())
        gtk_window_set_icon(window, pixbufOf(icon).get());
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(NativeWindowSignals::onWindowDestroyed), native.get());
    return native;
}

NativeWindow::NativeWindow(CreateKey, std::string label, GtkWindow* window)
    : m_label(std::move(label)), m_window(window) {}

NativeWindow::~NativeWindow() {
    if (m_replySource)
        g_source_remove(m_replySource);
    if (m_contentManager)
        g_signal_handlers_disconnect_by_data(m_contentManager.get(), this);
    if (m_webView)
        g_signal_handlers_disconnect_by_data(m_webView, this);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(GTK_WIDGET(m_window));
    }
}

std::string NativeWindow::currentUrl() const {
    // Not webkit_web_view_get_uri: it already shows the target of a navigation that has started or been
    // redirected, while the document that posts is still the old one.
    return m_webView ? m_documentUrl : std::string();
}

void NativeWindow::deliverReply(platform_api::PageReply reply) {
    if (!m_webView)
        return;
    m_queuedReplies.push_back(std::move(reply));
    if (m_replySource)
        return;
    // Once the events ready now are handled, so that the replies they settle go together; before
    // drawing.
    m_replySource = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<NativeWindow*>(data);
            self->m_replySource = 0;
            self->deliverQueuedReplies();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void NativeWindow::deliverQueuedReplies() {
    if (m_queuedReplies.empty())
        return;
    std::vector<platform_api::PageReply> replies;
    replies.swap(m_queuedReplies);
    if (!m_webView)
        return;
    std::string const& body = replyBatchFunction();
    // No callback: as for a script, the result is not wanted.
    webkit_web_view_call_async_javascript_function(m_webView, body.data(), static_cast<gssize>(body.size()),
                                                   replyBatchArguments(replies), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
}

void NativeWindow::evaluateScript(std::string const& script) {
    if (!m_webView)
        return;
    deliverQueuedReplies();
    // No callback: the result, and whether the script threw, are not wanted.
    webkit_web_view_evaluate_javascript(m_webView, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void NativeWindow::attachWebView(WebKitWebContext* context, config::WindowSettings const& settings,
                                 std::vector<std::string> const& startupScripts) {
    m_contentManager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    for (auto const& source : startupScripts) {
        g_autoptr(WebKitUserScript) script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_contentManager.get(), script);
    }

    auto webSettings = makeWebViewSettings(settings.userAgent);
    m_webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             m_contentManager.get(), "settings", webSettings.get(), nullptr));
    if (settings.transparent) {
        GdkRGBA const clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(m_webView, &clear);
    }
    // Dropped files: with drops on, the native modules put the host's own drop target in front of the
    // engine's (native/drop_target.h); with them off, the view takes no drops at all.
    if (!settings.fileDropEnabled)
        gtk_drag_dest_unset(GTK_WIDGET(m_webView));
    connectCommonWebViewSignals(m_webView);
    markWindowWebView(m_webView);
    g_signal_connect_swapped(m_webView, "close", G_CALLBACK(NativeWindowSignals::onWebViewClose), this);
    g_signal_connect_swapped(m_webView, "user-message-received", G_CALLBACK(NativeWindowSignals::onUserMessageReceived),
                             this);
    g_signal_connect_swapped(m_webView, "load-changed", G_CALLBACK(NativeWindowSignals::onLoadChanged), this);
    // The only child, so the web view fills the client area and follows every resize.
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_webView));

    if (m_visible) {
        gtk_widget_show_all(GTK_WIDGET(m_window));
        if (m_focus)
            gtk_window_present(m_window);
    } else {
        gtk_widget_show(GTK_WIDGET(m_webView));
    }
}

void NativeWindow::navigate(std::string const& address) {
    if (m_webView)
        webkit_web_view_load_uri(m_webView, address.c_str());
}

} // namespace host::gtk
