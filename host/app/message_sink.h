// Where the platform layer hands each text that a page posted: the bridge's reader and router.
#pragma once

#include "host/app/application_context.h"
#include "host/bridge/bridge_message_sink.h"
#include "host/bridge/invoke_call.h"
#include "host/bridge/invoke_key.h"
#include "host/platform_api/application.h"
#include "host/platform_api/message_sink.h"

#include <functional>
#include <string>

namespace host::modules {
class ModuleRouter;
}

namespace host::app {

using platform_api::Application;

// The command handler: takes every accepted page call that no built-in part of the shell answers, with the
// application context it runs in, and settles it exactly once before it returns. Main thread.
using InvokeHandler = std::function<void(bridge::InvokeCall, ApplicationContext const&)>;

// What the message sink is made from, once the builder's hooks are final and the application exists.
// Every reference stays valid until the process ends.
struct MessageSinkInputs {
    bridge::InvokeKey const& invokeKey;
    InvokeHandler const& invokeHandler;
    ApplicationContext const& context;
    platform_api::Application& application;
    // Installs the platform's native-UI modules (Window, Dialog, Notification, GlobalShortcut, Clipboard)
    // and its file-drop handling on the router the sink makes; empty where the platform has none.
    std::function<void(modules::ModuleRouter& router)> installNativeModules = {};
};

// Makes the message sink; the run step calls it once, after the windows exist and before the loop runs.
// The bridge's share of `inputs`: the key, and the invoke handler bound to the context.
inline bridge::BridgeSinkInputs bridgeSinkInputs(MessageSinkInputs const& inputs) {
    std::vector<config::RemoteBridgeOrigin> origins;
    if (inputs.context.configuration)
        origins = inputs.context.configuration->security.section.remoteBridgeOrigins;
    // The invoke handler and the context live as long as the process, so they are referred to, not copied.
    return {inputs.invokeKey,
            [&handler = inputs.invokeHandler, &context = inputs.context](bridge::InvokeCall call) {
                handler(std::move(call), context);
            },
            std::move(origins)};
}

using MessageSinkFactory = std::function<platform_api::MessageSink(MessageSinkInputs const& inputs)>;

} // namespace host::app
