// The bridge as the window shell's message sink.
#include "host/bridge/bridge_message_sink.h"

#include <memory>

namespace host::bridge {

shell::MessageSink makeBridgeMessageSink(shell::MessageSinkInputs const& inputs, Bridge::ModuleRouter moduleRouter) {
    // The command handler lives as long as the process (MessageSinkInputs), so it is called, not copied.
    auto bridge = std::make_shared<Bridge>(
        inputs.invokeKey, [&handler = inputs.commandHandler](InvokeCall call) { handler(std::move(call)); });
    bridge->setModuleRouter(std::move(moduleRouter));
    return
        [bridge](shell::WindowHandle const& window, std::string const& text) { bridge->handleMessage(window, text); };
}

} // namespace host::bridge
