// The host's entry: the builder (and with it the invoke key) first, then the two hooks, then the
// application context in the order of its pieces, then the platform layer's run step.
#include "host/host_entry.h"

#include "host/assets/embedded_assets.h"
#include "host/base/start_diagnostic.h"
#include "host/assets/serve_asset.h"
#include "host/bridge/bridge_message_sink.h"
#include "host/bridge/window_startup_scripts.h"
#include "host/commands/command_table.h"
#include "host/config/package_info.h"
#include "host/modules/module_router.h"
#include "host/security/shell_open_pattern.h"
#include "host/app/application_builder.h"
#include "host/app/run_application.h"
#include "host/platform/linux/platform_loader.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace host {

namespace {

// The bridge that reads every posted text, with the built-in modules behind it and the command handler
// for the rest. Made once the windows exist; lives as long as the sink the shell keeps.
platform_api::MessageSink makeMessageSink(app::MessageSinkInputs const& inputs) {
    app::ApplicationContext const& context = inputs.context;
    modules::ModuleServices services{context.scopes, context.pathVariables, *context.shellOpenPattern,
                                     context.systemOpener};
    auto router = std::make_shared<modules::ModuleRouter>(std::move(services));
    if (inputs.installNativeModules)
        inputs.installNativeModules(*router);
    return bridge::makeBridgeMessageSink(
        app::bridgeSinkInputs(inputs), [router](std::string const& module, bridge::InvokeCall call) { router->route(module, std::move(call)); },
        // A new document starts without listeners: those of the previous one are gone with its callbacks.
        [router](platform_api::WindowHandle const& window, std::string const&) { router->events().forgetWindow(*window); });
}

} // namespace

void invokeHandler(bridge::InvokeCall call, app::ApplicationContext const& context) {
    // The command table is rebuilt per call from the context: the handler itself holds no state.
    commands::OpenUrl const openUrl(*context.shellOpenPattern, *context.systemOpener);
    commands::CommandDispatcher const dispatcher(commands::makeCommandTable(openUrl));
    dispatcher(std::move(call));
}

Result<void> setupHook(platform_api::Application& application) {
    if (!application.windowByLabel(config::kMainWindowLabel))
        return atSite(makeError(ErrorKind::NotFound, std::string(kRequiredValueAbsent)), std::string(kSetupSite));
    return {};
}

namespace {

// The start, steps 1 to 6. Comes back only with the failure that ended it, which names its place.
Error startApplication(StartInputs const& inputs) {
    auto builder = app::ApplicationBuilder::create(inputs.randomSource);
    if (!builder)
        return builder.error();
    builder->setInvokeHandler(invokeHandler);
    builder->setSetupHook(setupHook);
    builder->setStartupScriptMaker(bridge::makeWindowStartupScripts);
    builder->setMessageSinkFactory(makeMessageSink);

    app::ApplicationContext context;
    context.configuration = std::make_shared<config::HostConfiguration const>(inputs.makeConfiguration());
    if (inputs.assetServer) {
        context.assetServer = inputs.assetServer;
    } else {
        assets::AssetTable const& table = assets::embeddedAssetTable();
        context.assetServer = [&table](std::string const& uri) { return assets::serveAsset(table, uri); };
    }
    context.windowIcon = assets::embeddedWindowIcon();
    context.trayIcon = assets::embeddedTrayIcon();
    auto packageInfo = config::makePackageInfo();
    if (!packageInfo)
        return requiredResultFailure(packageInfo.error());
    context.packageInfo = std::move(*packageInfo);
    auto pattern = security::ShellOpenPattern::compile();
    if (!pattern)
        return requiredResultFailure(pattern.error());
    context.shellOpenPattern = std::make_shared<security::ShellOpenPattern const>(std::move(*pattern));

    Error const failure = app::runApplication(std::move(*builder), std::move(context), inputs.platform,
                                              [](Error const& unrecoverable) {
        writeStartDiagnostic(runFailure(unrecoverable));
        // The engine is stopped inside its own code and must not run again, not even in exit handlers.
        std::_Exit(kFatalExitCode);
    });
    return runFailure(failure);
}

} // namespace

// Every failure of the start reaches this one place, which writes its diagnostic.
void startHost(StartInputs const& inputs) { writeStartDiagnostic(startApplication(inputs)); }

void hostEntry() {
    platform::Platform& platform = gtk::linuxPlatform();
    startHost(StartInputs{platform, platform.randomSource(), config::makeHostConfiguration, {}});
}

} // namespace host

#ifndef HOST_WITHOUT_PROCESS_ENTRY
int main() {
    // The trace of "open_url" goes to standard output, which may be a pipe whose reader is gone; such a
    // write must fail quietly rather than end the process.
    std::signal(SIGPIPE, SIG_IGN);
    host::hostEntry();
    return host::kFatalExitCode;
}
#endif
