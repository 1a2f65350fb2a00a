// The bridge as the platform layer's message sink.
#include "host/bridge/bridge_message_sink.h"

#include <memory>

namespace host::bridge {

platform_api::MessageSink makeBridgeMessageSink(BridgeSinkInputs inputs, Bridge::ModuleRouter moduleRouter,
                                                Bridge::PageLoadHandler pageLoadHandler) {
    // The returned lambda holds the Bridge through a shared_ptr, so it lasts as long as any copy
    // of the sink; the key is copied out of inputs.invokeKey.
    auto bridge = std::make_shared<Bridge>(inputs.invokeKey, std::move(inputs.invokeHandler));
    bridge->setModuleRouter(std::move(moduleRouter));
    bridge->setRemoteOrigins(std::move(inputs.remoteOrigins));
    // An empty handler is not passed on, which keeps the Bridge's empty default, under which
    // page-load notices are dropped.
    if (pageLoadHandler)
        bridge->setPageLoadHandler(std::move(pageLoadHandler));
    return [bridge](platform_api::WindowHandle const& window, std::string const& text) {
        bridge->handleMessage(window, text);
    };
}

} // namespace host::bridge
