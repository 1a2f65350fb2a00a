// The platform layer's page-message sink made of the bridge: every posted text goes to one Bridge that
// holds the run's invoke key and the invoke handler.
//
//     builder->setMessageSinkFactory([&](app::MessageSinkInputs const& inputs) {
//         return bridge::makeBridgeMessageSink(app::bridgeSinkInputs(inputs), moduleRouterFor(inputs));
//     });
#pragma once

#include "host/bridge/bridge.h"
#include "host/config/security_settings.h"
#include "host/platform_api/message_sink.h"

#include <vector>

namespace host::bridge {

// What the bridge of a message sink is made of.
struct BridgeSinkInputs {
    // The run's invoke key; lives until the process ends.
    InvokeKey const& invokeKey;
    // Takes every accepted call that no other route serves.
    Bridge::InvokeHandler invokeHandler;
    // The security section's remote origins besides the app origin.
    std::vector<config::RemoteBridgeOrigin> remoteOrigins;
};

// A message sink that hands each text to a Bridge made from `inputs` and `moduleRouter` (empty: every
// built-in module call is refused as not enabled), with `pageLoadHandler` told of every page-load notice
// (empty: the notice does nothing). The sink owns the Bridge; main thread, as every sink.
platform_api::MessageSink makeBridgeMessageSink(BridgeSinkInputs inputs, Bridge::ModuleRouter moduleRouter = {},
                                                Bridge::PageLoadHandler pageLoadHandler = {});

} // namespace host::bridge
