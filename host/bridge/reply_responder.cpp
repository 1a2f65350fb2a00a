// The reply responder shared by every window.
#include "host/bridge/reply_responder.h"

#include "host/bridge/invoke_reply.h"
#include "host/shell/main_thread.h"

namespace host::bridge {

void respond(shell::WindowHandle const& window, Outcome const& outcome, std::uint64_t callback, std::uint64_t error) {
    if (!window)
        return;
    respondWithScript(window, makeInvokeReply(outcome, callback, error));
}

void respondWithScript(shell::WindowHandle const& window, std::string script) {
    if (!window)
        return;
    if (shell::isMainThread()) {
        window->evaluateScript(script);
        return;
    }
    shell::postToMainThread([window, script = std::move(script)] { window->evaluateScript(script); });
}

} // namespace host::bridge
