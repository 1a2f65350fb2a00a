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
#include <string>
#include <string_view>

namespace host {

// The exit code of a start that failed.
inline constexpr int kFatalExitCode = 101;

// The places inside the entry that the diagnostics of a failed start name (Error::site), and the
// messages of the failures raised there. The invoke key's failure names its own place in the builder.
inline constexpr std::string_view kRequiredResultSite = "src\\main:40:14";
inline constexpr std::string_view kSetupSite = "src\\main:31:49";
inline constexpr std::string_view kRunSite = "src\\main:41:10";
inline constexpr std::string_view kRequiredValueAbsent = "called a required value that was absent";
inline constexpr std::string_view kRequiredResultFailed = "called a required result that was an error: ";
inline constexpr std::string_view kRunFailed = "error while running the application: ";

// A part of the context that the start requires could not be made (the package record, the shell-open
// pattern): "called a required result that was an error: " + the cause, at kRequiredResultSite.
inline Error requiredResultFailure(Error const& cause) {
    return atSite(makeError(cause.kind, std::string(kRequiredResultFailed) + cause.text),
                  std::string(kRequiredResultSite));
}

// The failure the run step came back with, as its diagnostic tells it. One that names its place (the
// start-up hook's) stays as it is; any other is a build error of the run step: "error while running the
// application: " + its text, at kRunSite.
inline Error runFailure(Error const& failure) {
    if (!failure.site.empty())
        return failure;
    return atSite(makeError(failure.kind, std::string(kRunFailed) + failure.text), std::string(kRunSite));
}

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

// The start-up hook: looks up window "main" and releases it again. Its absence ends the start: the
// error (NotFound, kRequiredValueAbsent) names kSetupSite, and the entry reports it. Main thread, once.
Result<void> setupHook(platform_api::Application& application);

// The start, steps 1 to 6. After a successful start it never returns: the process ends from the loop.
// It returns only after a failed start: every failure comes back to it as an Error naming its place, and
// it writes that failure's one diagnostic line (writeStartDiagnostic) to standard error once everything
// made is released; the caller then ends the process with kFatalExitCode.
void startHost(StartInputs const& inputs);

// startHost with the system's random source and the compiled-in configuration. First thread only.
void hostEntry();

} // namespace host
