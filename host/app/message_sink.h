// Where the platform layer hands each text that a page posted: the bridge's reader and router.
#pragma once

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
struct ApplicationContext;

// The command handler: takes every accepted page call that no built-in part of the shell answers, with the
// application context it runs in, and settles it exactly once before it returns. Main thread.
using CommandHandler = std::function<void(bridge::InvokeCall, ApplicationContext const&)>;

// What the message sink is made from, once the builder's hooks are final and the application exists.
// Every reference stays valid until the process ends.
struct MessageSinkInputs {
    bridge::InvokeKey const& invokeKey;
    CommandHandler const& commandHandler;
    ApplicationContext const& context;
    platform_api::Application& application;
    // Installs the platform's native-UI modules (Window, Dialog, Notification, GlobalShortcut, Clipboard)
    // and its file-drop handling on the router the sink makes; empty where the platform has none.
    std::function<void(modules::ModuleRouter& router)> installNativeModules = {};
};

// Makes the message sink; the run step calls it once, after the windows exist and before the loop runs.
using MessageSinkFactory = std::function<platform_api::MessageSink(MessageSinkInputs const& inputs)>;

} // namespace host::app
