// The host's entry and its two hooks, as the executable's main and the test host call them.
#pragma once

#include "host/base/result.h"
#include "host/bridge/invoke_call.h"
#include "host/config/host_configuration.h"
#include "host/platform_api/application.h"
#include "host/app/application_context.h"
#include "host/platform/platform.h"
#include "host/assets/asset_server.h"
#include "host/platform_api/random_source.h"

#include <functional>

namespace host {

// The exit code of a start that failed.
inline constexpr int kFatalExitCode = 101;

// What the start takes from outside the compiled-in data: the random source of the invoke key, the maker
// of the configuration and, for tests only, a server of the app origin in place of the embedded front end.
// The process passes the system's source, the compiled-in record and no server.
struct StartInputs {
    // The platform the host runs on; lives until the process ends.
    platform::Platform& platform;
    platform_api::RandomSource randomSource;
    std::function<config::HostConfiguration()> makeConfiguration;
    assets::AssetServer assetServer;
};

// The command handler: every accepted page call that the bridge does not answer itself, dispatched through
// the command table ("open_url"). Settles the call exactly once before it returns. Main thread.
void invokeHandler(bridge::InvokeCall call, app::ApplicationContext const& context);

// The start-up hook: looks up window "main" and releases it again. Its absence is a fatal failure,
// reported here (an error of kind Fatal comes back). Main thread, once.
Result<void> setupHook(platform_api::Application& application);

// The start, steps 1 to 6. After a successful start it never returns: the process ends from the loop.
// It returns only after a fatal failure, with the failure's one diagnostic line written to standard error
// and everything made released; the caller then ends the process with kFatalExitCode.
void startHost(StartInputs const& inputs);

// startHost with the system's random source and the compiled-in configuration. First thread only.
void hostEntry();

} // namespace host
