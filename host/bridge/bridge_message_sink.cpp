// The bridge as the window shell's message sink.
#include "host/bridge/bridge_message_sink.h"

#include "host/shell/application_context.h"

#include <memory>

namespace host::bridge {

shell::MessageSink makeBridgeMessageSink(shell::MessageSinkInputs const& inputs, Bridge::ModuleRouter moduleRouter,
                                         Bridge::PageLoadHandler pageLoadHandler) {
    // The command handler and the context live as long as the process (MessageSinkInputs), so they are
    // referred to, not copied.
    auto bridge = std::make_shared<Bridge>(
        inputs.invokeKey, [&handler = inputs.commandHandler, &context = inputs.context](InvokeCall call) {
            handler(std::move(call), context);
        });
    bridge->setModuleRouter(std::move(moduleRouter));
    if (inputs.context.configuration)
        bridge->setRemoteOrigins(inputs.context.configuration->security.section.remoteBridgeOrigins);
    if (pageLoadHandler)
        bridge->setPageLoadHandler(std::move(pageLoadHandler));
    return
        [bridge](shell::WindowHandle const& window, std::string const& text) { bridge->handleMessage(window, text); };
}

} // namespace host::bridge
