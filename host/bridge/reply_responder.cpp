// The reply responder shared by every window.
#include "host/bridge/reply_responder.h"

#include "host/bridge/invoke_reply.h"
#include "host/platform_api/main_thread.h"

namespace host::bridge {

void respond(platform_api::WindowHandle const& window, Outcome const& outcome, std::uint64_t callback, std::uint64_t error) {
    if (!window)
        return;
    respondWithScript(window, makeInvokeReply(outcome, callback, error));
}

void respondWithScript(platform_api::WindowHandle const& window, std::string script) {
    if (!window)
        return;
    if (platform_api::isMainThread()) {
        window->evaluateScript(script);
        return;
    }
    platform_api::postToMainThread([window, script = std::move(script)] { window->evaluateScript(script); });
}

} // namespace host::bridge
