// The run step: the ordered steps of building the application on a platform, then the loop.
#include "host/app/run_application.h"

#include "host/app/open_windows.h"
#include "host/assets/asset_protocol.h"
#include "host/modules/module_router.h"
#include "host/platform_api/main_thread.h"
#include "host/security/path_variables.h"
#include "host/security/scopes.h"

#include <cstdlib>
#include <string_view>

namespace host::app {

namespace {

constexpr std::string_view kOffFirstThread = "the event loop must be made on the process's first thread";

// The scopes stage: the path variables from the user's folders, then the file-system and asset scopes,
// which every window shares. An entry that does not compile is a build error.
Result<void> setUpScopes(ApplicationContext& context, security::UserFolders const& folders) {
    context.pathVariables =
        security::PathVariables::fromUserFolders(folders, context.configuration->packaging.identifier);
    auto scopes = security::setUpScopes(context.configuration->security.scopes, context.pathVariables);
    if (!scopes)
        return makeError(ErrorKind::InvalidInput, "the scopes could not be set up: " + scopes.error().text);
    context.scopes = std::move(*scopes);
    context.localAssetServer = [scopes = context.scopes](std::string const& uri, std::string const& pageUrl) {
        return assets::serveLocalAsset(uri, pageUrl, scopes->asset);
    };
    return {};
}

} // namespace

Error runApplication(ApplicationBuilder builder, ApplicationContext context, platform::Platform& platform,
                     platform::BuildFailureHandler failStart) {
    if (!platform_api::isMainThread())
        return makeError(ErrorKind::Refused, std::string(kOffFirstThread));
    auto const& configuration = *context.configuration;
    if (auto loaded = platform.loadEngine(); !loaded) {
        // The engine is what the first window's web view is made with; without it nothing can be built.
        return configuration.windows.empty() ? loaded.error()
                                             : webViewError(configuration.windows.front().label, loaded.error());
    }
    context.systemOpener = platform.systemOpener();
    if (auto started = platform.startToolkit(); !started)
        return started.error();
    if (auto scoped = setUpScopes(context, platform.userFolders()); !scoped)
        return scoped.error();

    // Declared after builder and context, so a failed build releases the windows and the web context
    // before the hooks and the context they use.
    OpenWindows windows(platform, builder, context, std::move(failStart));
    std::vector<std::string> labels;
    for (auto const& settings : configuration.windows)
        labels.push_back(settings.label);
    std::vector<std::shared_ptr<platform::PlatformWindow>> opened;
    for (auto const& settings : configuration.windows) {
        auto window = windows.open(settings, labels);
        if (!window)
            return window.error();
        opened.push_back(std::move(*window));
    }

    MessageSinkInputs sinkInputs{builder.invokeKey(), builder.invokeHandler(), context, windows};
    sinkInputs.installNativeModules = [&](modules::ModuleRouter& router) {
        platform::WindowOpener openWindow = [&windows](config::WindowSettings const& settings)
            -> Result<std::shared_ptr<platform::PlatformWindow>> {
            // The window list the new page sees: every open window and itself.
            std::vector<std::string> labels = windows.windowLabels();
            labels.push_back(settings.label);
            auto window = windows.open(settings, labels);
            if (window)
                windows.navigate(**window, settings);
            return window;
        };
        router.setNativeModules(platform.makeNativeModules(platform::NativeModuleInputs{
            windows, std::move(openWindow), configuration, context.packageInfo.name, router.events(),
            *router.scopes()}));
    };
    windows.setMessageSink(builder.messageSinkFactory()(sinkInputs));

    if (auto hook = builder.takeSetupHook()) {
        if (auto hooked = hook(windows); !hooked)
            return hooked.error();
    }

    // Only now do pages start loading: no page script runs and no page message arrives before the hook
    // has returned, since both need the loop.
    for (std::size_t i = 0; i < opened.size(); ++i) {
        if (windows.windowByLabel(configuration.windows[i].label) == opened[i])
            windows.navigate(*opened[i], configuration.windows[i]);
    }
    opened.clear();
    windows.setLastWindowClosedHandler([&platform] { platform.quitEventLoop(); });
    if (!windows.empty())
        platform.runEventLoop();
    // The user closed the last labelled window: the process ends here, with no host code on the way.
    std::exit(0);
}

} // namespace host::app
