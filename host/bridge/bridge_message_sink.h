// The platform layer's page-message sink made of the bridge: every posted text goes to one Bridge that
// holds the run's invoke key and the builder's command handler.
//
//     builder->setMessageSinkFactory([&](app::MessageSinkInputs const& inputs) {
//         return bridge::makeBridgeMessageSink(inputs, moduleRouterFor(inputs));
//     });
#pragma once

#include "host/bridge/bridge.h"
#include "host/app/message_sink.h"

namespace host::bridge {

// A message sink that hands each text to a Bridge made from `inputs` (its key and command handler) and
// `moduleRouter` (empty: every built-in module call is refused as not enabled), with `pageLoadHandler`
// told of every page-load notice (empty: the notice does nothing). The sink owns the Bridge; main thread,
// as every sink.
platform_api::MessageSink makeBridgeMessageSink(app::MessageSinkInputs const& inputs, Bridge::ModuleRouter moduleRouter = {},
                                         Bridge::PageLoadHandler pageLoadHandler = {});

} // namespace host::bridge
