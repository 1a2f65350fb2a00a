// The host side of the page bridge: takes each text that a page posted, reads it, tests its invoke key
// and its page's locality, and routes the call to the page-load handler, a built-in module, the plug-in
// refusal or the command handler.
//
//     Bridge bridge(std::move(key), [](InvokeCall call) { dispatch(std::move(call)); });
//     bridge.setModuleRouter([&](std::string const& module, InvokeCall call) { router.route(module, std::move(call));
//     });
//     // in the web view's message signal, on the main thread:
//     bridge.handleMessage(window, text);
#pragma once

#include "host/bridge/invoke_call.h"
#include "host/bridge/invoke_key.h"
#include "host/config/security_settings.h"
#include "host/platform_api/window.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::bridge {

// The command of the page-load notice that every document sends before its own scripts run.
inline constexpr std::string_view kPageLoadCommand = "__initialized";

// Standard-error lines of the key test. Neither ever holds a key, expected or received.
inline constexpr std::string_view kMissingKeyLine = "received ipc message without a __HOST_INVOKE_KEY__\n";
inline constexpr std::string_view kBadKeyLine = "bad __HOST_INVOKE_KEY__ value received in ipc message\n";

// The rejection of a call that reaches no command handler.
inline constexpr std::string_view kNoCommandHandlerText = "no command handler is installed";

// The start of the page-console report of a text that is not a readable message.
inline constexpr std::string_view kJsonErrorPrefix = "JSON error: ";

// Where the remote-access setting is documented; ends the scope rejection.
inline constexpr std::string_view kRemoteAccessDocumentation = "docs/page-api.md#remote-bridge-origins";

// The rejection of a call from a page that is not on the app origin:
// "Scope not defined for window `<label>` and URL `<address>`. See <documentation>".
std::string scopeRejectionText(std::string_view windowLabel, std::string_view address);

// The rejection of a built-in module call that no module serves:
// "The `<name>` module is not enabled. You must enable one of its APIs in the allowlist."
std::string moduleNotEnabledText(std::string_view module);

// The plug-in name of a "plugin:" command: `command` with every "plugin:" removed (one pass, left to
// right), up to the first "|" or the end.
std::string pluginNameOf(std::string_view command);

// The rejection of a "plugin:" command: "plugin <name> not found".
std::string pluginNotFoundText(std::string_view command);

// The script that reports an unreadable message on the page console: "console.error(" + the JSON string
// literal of "JSON error: " + `description` + ")".
std::string makeJsonErrorReport(std::string_view description);

class Bridge {
  public:
    // Takes an accepted call that no other route serves; settles it exactly once before it returns.
    using InvokeHandler = std::function<void(InvokeCall)>;
    // Takes a built-in module call with the module's name as the page wrote it; settles it exactly once,
    // now or later (a later answer may come from any thread through bridge::respond).
    using ModuleRouter = std::function<void(std::string const& module, InvokeCall)>;
    // Takes the page-load notice's window and page address.
    using PageLoadHandler = std::function<void(platform_api::WindowHandle const& window, std::string const& url)>;

    // `key` is the run's invoke key; `invokeHandler` must not be empty. The page-load handler starts out
    // doing nothing; without a module router every built-in module call is refused as not enabled.
    Bridge(InvokeKey key, InvokeHandler invokeHandler);

    void setModuleRouter(ModuleRouter router) { m_moduleRouter = std::move(router); }
    void setPageLoadHandler(PageLoadHandler handler) { m_pageLoadHandler = std::move(handler); }
    // The security section's remote origins that may call the host besides the app origin (none by
    // default, as in this host).
    void setRemoteOrigins(std::vector<config::RemoteBridgeOrigin> origins) { m_remoteOrigins = std::move(origins); }

    // Handles one text that the page of `window` posted. The web view layer's two mouse texts
    // (platform_api::isWebViewLayerText), should one arrive, are dropped. An unreadable
    // text is reported on the page console; a message without the run's key gets a line on standard error
    // and nothing else; the page-load notice goes to the page-load handler without a reply, whatever the
    // page's origin; every other call is settled exactly once: rejected when the posting document
    // (window->currentUrl()) may not call the host (mayCallHost) or names a plug-in, otherwise handed to the module router or the invoke handler.
    // Main thread only.
    void handleMessage(platform_api::WindowHandle const& window, std::string_view text);

  private:
    InvokeKey m_key;
    InvokeHandler m_invokeHandler;
    ModuleRouter m_moduleRouter;
    PageLoadHandler m_pageLoadHandler;
    std::vector<config::RemoteBridgeOrigin> m_remoteOrigins;
};

} // namespace host::bridge
