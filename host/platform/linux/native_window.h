// One labelled window of the Linux platform layer: a GtkWindow made from its WindowSettings, holding one
// WebKitWebView with the window's start-up scripts and the bridge's message handler.
#pragma once

#include "host/platform/platform.h"

#include "host/assets/rgba_icon.h"
#include "host/base/result.h"
#include "host/config/window_settings.h"
#include "host/platform/linux/gobject_ptr.h"
#include "host/platform_api/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::gtk {

class NativeWindow final : public platform::PlatformWindow, public std::enable_shared_from_this<NativeWindow> {
    // Only create() makes a window: std::make_shared needs a public constructor, this key keeps it to create().
    struct CreateKey {
        explicit CreateKey() = default;
    };

  public:

    // Makes the native window from `settings`: title, client size, size hints, position, flags and theme.
    // `icon` becomes its icon unless it is empty; an icon that breaks the length rule is refused
    // (InvalidInput) and no window is left behind. The window is not shown yet. Main thread.
    static Result<std::shared_ptr<NativeWindow>> create(config::WindowSettings const& settings,
                                                        assets::RgbaIcon const& icon);
    NativeWindow(CreateKey, std::string label, GtkWindow* window);
    ~NativeWindow() override;

    NativeWindow(NativeWindow const&) = delete;
    NativeWindow& operator=(NativeWindow const&) = delete;

    std::string const& label() const override { return m_label; }
    // The address of the document that posted the text being handled, as the web process extension read
    // it from that document; between texts, that of the last document that posted.
    std::string currentUrl() const override;
    // Evaluates `script` after every reply handed over before it.
    void evaluateScript(std::string const& script) override;
    bool takesReplies() const override { return true; }
    // Queues the reply; the replies queued in one turn of the main loop reach the page in one call of a
    // function the engine compiles once (see native_window.cpp), in the order they were handed over.
    void deliverReply(platform_api::PageReply reply) override;

    // Puts a web view of `context` into the window, filling its client area, with `startupScripts` run at
    // the start of every document in every frame, in order. Then shows the window as its settings say.
    void attachWebView(WebKitWebContext* context, config::WindowSettings const& settings,
                       std::vector<std::string> const& startupScripts);

    // Starts the first navigation; the page loads from the event loop.
    void navigate(std::string const& address) override;

    void setMessageHandler(MessageHandler handler) override { m_messageHandler = std::move(handler); }
    void setDestroyHandler(DestroyHandler handler) override { m_destroyHandler = std::move(handler); }

    // The native window while it exists, or null after it was destroyed.
    GtkWindow* gtkWindow() const { return m_window; }
    // Its web view while it exists, or null before it is attached and after the window was destroyed.
    WebKitWebView* webView() const { return m_webView; }

  private:
    // Hands the queued replies to the engine.
    void deliverQueuedReplies();

    // The signal trampolines, defined beside the code that connects them.
    friend struct NativeWindowSignals;

    std::string m_label;
    // Owned by GTK's list of top-level windows until destroyed; we destroy it ourselves when we go first.
    GtkWindow* m_window = nullptr;
    // Owned by m_window.
    WebKitWebView* m_webView = nullptr;
    GObjectPtr<WebKitUserContentManager> m_contentManager;
    MessageHandler m_messageHandler;
    std::string m_documentUrl;
    DestroyHandler m_destroyHandler;
    std::vector<platform_api::PageReply> m_queuedReplies;
    guint m_replySource = 0;
    bool m_visible = true;
    bool m_focus = true;
};

} // namespace host::gtk
