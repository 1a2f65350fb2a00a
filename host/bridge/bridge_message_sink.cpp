// The bridge as the platform layer's message sink.
#include "host/bridge/bridge_message_sink.h"

#include "host/app/application_context.h"

#include <memory>

namespace host::bridge {

platform_api::MessageSink makeBridgeMessageSink(app::MessageSinkInputs const& inputs, Bridge::ModuleRouter moduleRouter,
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
        [bridge](platform_api::WindowHandle const& window, std::string const& text) { bridge->handleMessage(window, text); };
}

} // namespace host::bridge
