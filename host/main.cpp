// The host's entry: the builder (and with it the invoke key) first, then the two hooks, then the
// application context in the order of its pieces, then the platform layer's run step.
#include "host/host_entry.h"

#include "host/assets/embedded_assets.h"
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

// The places the diagnostics name, and their fixed messages.
constexpr char kRequiredResultSite[] = "src\\main:40:14";
constexpr char kSetupSite[] = "src\\main:31:49";
constexpr char kRunSite[] = "src\\main:41:10";
constexpr std::string_view kRequiredValueAbsent = "called a required value that was absent";
constexpr std::string_view kRequiredResultFailed = "called a required result that was an error: ";
constexpr std::string_view kRunFailed = "error while running the application: ";

// The one diagnostic line of a fatal failure.
void reportFatal(std::string const& site, std::string_view message) {
    std::fprintf(stderr, "thread 'main' failed at %s: %.*s\n", site.c_str(), static_cast<int>(message.size()),
                 message.data());
    std::fflush(stderr);
}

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

// A Fatal error was reported where it was raised; every other one is a build error of the run step.
void reportRunFailure(Error const& failure) {
    if (failure.kind != ErrorKind::Fatal)
        reportFatal(kRunSite, std::string(kRunFailed) + failure.text);
}

} // namespace

void invokeHandler(bridge::InvokeCall call, app::ApplicationContext const& context) {
    // The command table is rebuilt per call from the context: the handler itself holds no state.
    commands::OpenUrl const openUrl(*context.shellOpenPattern, *context.systemOpener);
    commands::CommandDispatcher const dispatcher(commands::makeCommandTable(openUrl));
    dispatcher(std::move(call));
}

Result<void> setupHook(platform_api::Application& application) {
    if (!application.windowByLabel(config::kMainWindowLabel)) {
        reportFatal(kSetupSite, kRequiredValueAbsent);
        return makeError(ErrorKind::Fatal, std::string(kRequiredValueAbsent));
    }
    return {};
}

void startHost(StartInputs const& inputs) {
    auto builder = app::ApplicationBuilder::create(inputs.randomSource);
    if (!builder)
        return reportFatal(app::ApplicationBuilder::invokeKeySite(), builder.error().text);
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
        return reportFatal(kRequiredResultSite, std::string(kRequiredResultFailed) + packageInfo.error().text);
    context.packageInfo = std::move(*packageInfo);
    auto pattern = security::ShellOpenPattern::compile();
    if (!pattern)
        return reportFatal(kRequiredResultSite, std::string(kRequiredResultFailed) + pattern.error().text);
    context.shellOpenPattern = std::make_shared<security::ShellOpenPattern const>(std::move(*pattern));

    Error const failure = app::runApplication(std::move(*builder), std::move(context), inputs.platform,
                                              [](Error const& unrecoverable) {
        reportRunFailure(unrecoverable);
        // The engine is stopped inside its own code and must not run again, not even in exit handlers.
        std::_Exit(kFatalExitCode);
    });
    reportRunFailure(failure);
}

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
