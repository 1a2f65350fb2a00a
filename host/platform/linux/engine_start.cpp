// The engine's start, with its fatal messages taken as the web view's build error.
#include "host/platform/linux/engine_start.h"

#include "host/platform/platform.h"

#include <glib.h>

#include <cstdlib>

namespace host::gtk {

namespace {

struct StartingEngine {
    platform::BuildFailureHandler const& failStart;
};

// The engine reports a helper program it cannot start as a fatal message without a log domain, after
// which GLib aborts the process once the handler returns; so this handler does not return.
void onFatalEngineMessage(gchar const*, GLogLevelFlags, gchar const* message, gpointer data) {
    auto const& starting = *static_cast<StartingEngine const*>(data);
    Error const failure =
        makeError(ErrorKind::System, std::string("the web engine could not start: ") + (message ? message : ""));
    if (starting.failStart)
        starting.failStart(failure);
    std::abort();
}

// Holds the handler for the engine's fatal messages while it lives.
class FatalMessageGuard {
  public:
    explicit FatalMessageGuard(StartingEngine const& starting)
        : m_id(g_log_set_handler(nullptr,
                                 static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL |
                                                             G_LOG_FLAG_RECURSION),
                                 onFatalEngineMessage, const_cast<StartingEngine*>(&starting))) {}
    ~FatalMessageGuard() { g_log_remove_handler(nullptr, m_id); }

    FatalMessageGuard(FatalMessageGuard const&) = delete;
    FatalMessageGuard& operator=(FatalMessageGuard const&) = delete;

  private:
    guint m_id;
};

} // namespace

void startEngine(NativeWindow& window, WebKitWebContext* context, config::WindowSettings const& settings,
                 std::vector<std::string> const& startupScripts, platform::BuildFailureHandler const& failStart) {
    StartingEngine const starting{failStart};
    FatalMessageGuard const guard(starting);
    // Making the view starts the network process (once per context).
    window.attachWebView(context, settings, startupScripts);
    // A script for the empty document starts the web process, at once, which the later navigation to the
    // window's page then uses.
    webkit_web_view_evaluate_javascript(window.webView(), "", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace host::gtk
