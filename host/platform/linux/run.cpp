// The run step on GTK: the event loop on the first thread, the scopes, every configured window with its
// web view, the start-up hook, then the loop until the last labelled window closes.
#include "host/platform/linux/run_application.h"

#include "host/platform/linux/engine_hooks.h"
#include "host/platform/linux/engine_start.h"
#include "host/platform/linux/main_thread.h"
#include "host/platform/linux/native/gtk_native_modules.h"
#include "host/platform/linux/running_application.h"
#include "host/platform/linux/user_folders.h"
#include "host/platform/linux/web_context.h"
#include "host/assets/asset_protocol.h"
#include "host/security/scopes.h"
#include "host/app/language_tag.h"
#include "host/platform_api/main_thread.h"
#include "host/platform/platform.h"
#include "host/app/profile_folder.h"
#include "host/app/start_address.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace host::app {

namespace {

constexpr std::string_view kOffFirstThread = "the event loop must be made on the process's first thread";
constexpr std::string_view kNoDisplay = "cannot open the display";
constexpr std::string_view kDuplicateLabel = "a window with this label exists already";

Error windowError(std::string const& label, Error const& cause) {
    return makeError(cause.kind, "window `" + label + "` could not be created: " + cause.text);
}

// Asks the stand-in for the engine's loader, when a test set one, for window `label` from the event loop
// and waits for its report, handling the main thread's events meanwhile. No page is loading yet, so no
// page script runs while we wait.
Result<void> awaitEngineLoader(std::string const& label) {
    if (!gtk::engineHooks().loader)
        return {};
    struct Pending {
        std::string label;
        std::optional<Result<void>> report;
    } pending{label, std::nullopt};
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto& waiting = *static_cast<Pending*>(data);
            waiting.report = gtk::engineHooks().loader(waiting.label);
            return G_SOURCE_REMOVE;
        },
        &pending);
    while (!pending.report)
        g_main_context_iteration(nullptr, TRUE);
    return *pending.report;
}

// The scopes stage: the path variables from the user's folders, then the file-system and asset scopes,
// which every window shares. An entry that does not compile is a build error.
Result<void> setUpScopes(ApplicationContext& context) {
    context.pathVariables =
        security::PathVariables::fromUserFolders(gtk::userFolders(), context.configuration->packaging.identifier);
    auto scopes = security::setUpScopes(context.configuration->security.scopes, context.pathVariables);
    if (!scopes)
        return makeError(ErrorKind::InvalidInput, "the scopes could not be set up: " + scopes.error().text);
    context.scopes = std::move(*scopes);
    context.localAssetServer = [scopes = context.scopes](std::string const& uri, std::string const& pageUrl) {
        return security::serveLocalAsset(uri, pageUrl, scopes->asset);
    };
    return {};
}

// The web view's environment: the profile folder, the language and the one web context.
Result<gtk::GObjectPtr<WebKitWebContext>> makeEnvironment(config::WindowSettings const& settings,
                                                          ApplicationContext const& context) {
    gtk::WebContextOptions options;
    char const* userData = g_get_user_data_dir();
    options.profileFolder = profileFolderFor(userData ? userData : "", context.configuration->packaging.identifier);
    if (options.profileFolder) {
        if (auto created = ensureProfileFolder(*options.profileFolder); !created)
            return created.error();
    }
    char const* const* locales = g_get_language_names();
    options.language = locales && locales[0] ? languageTagFor(locales[0]) : std::nullopt;
    // The window's extra engine arguments are kept in the configuration, but WebKitGTK takes no such
    // arguments: its processes are configured through the context and the settings alone.
    [[maybe_unused]] std::string const browserArguments =
        settings.additionalBrowserArgs.value_or(config::kDefaultAdditionalBrowserArgs);
    return gtk::makeWebContext(options, context.assetServer, context.localAssetServer);
}

Result<void> buildWindow(gtk::RunningApplication& application, ApplicationBuilder const& builder,
                         ApplicationContext const& context, config::WindowSettings const& settings,
                         std::vector<std::string> const& labels, BuildFailureHandler const& failStart) {
    auto const& configuration = *context.configuration;
    if (application.windowByLabel(settings.label))
        return windowError(settings.label, makeError(ErrorKind::InvalidInput, std::string(kDuplicateLabel)));
    // Preparing: the bridge's start-up scripts for this window.
    std::vector<std::string> const scripts =
        builder.startupScriptMaker()(bridge::WindowPreparation{settings, labels, builder.invokeKey(), configuration});

    auto window = gtk::NativeWindow::create(settings, context.windowIcon);
    if (!window)
        return windowError(settings.label, window.error());
    if (!application.webContext()) {
        auto environment = makeEnvironment(settings, context);
        if (!environment)
            return platform::webViewError(settings.label, environment.error());
        application.setWebContext(std::move(*environment));
    }
    if (auto loaded = awaitEngineLoader(settings.label); !loaded)
        return platform::webViewError(settings.label, loaded.error());
    gtk::startEngine(**window, application.webContext(), settings, scripts, failStart);
    application.addWindow(std::move(*window));
    return {};
}

} // namespace

} // namespace host::app

namespace host::gtk {

Error runApplication(app::ApplicationBuilder builder, app::ApplicationContext context,
                     app::BuildFailureHandler failStart) {
    using namespace app;
    if (!platform_api::isMainThread())
        return makeError(ErrorKind::Refused, std::string(kOffFirstThread));
    if (!gtk_init_check(nullptr, nullptr))
        return makeError(ErrorKind::System, std::string(kNoDisplay));
    gtk::installMainThreadPoster();
    auto const& configuration = *context.configuration;
    if (auto scoped = setUpScopes(context); !scoped)
        return scoped.error();

    // Declared after builder and context, so a failed build releases the windows and the web context
    // before the hooks and the context they use.
    gtk::RunningApplication application;
    std::vector<std::string> labels;
    for (auto const& settings : configuration.windows)
        labels.push_back(settings.label);
    for (auto const& settings : configuration.windows) {
        if (auto built = buildWindow(application, builder, context, settings, labels, failStart); !built)
            return built.error();
    }
    MessageSinkInputs sinkInputs{builder.invokeKey(), builder.commandHandler(), context, application};
    sinkInputs.installNativeModules = [&](modules::ModuleRouter& router) {
        gtk::installNativeModules(router, gtk::NativeModuleInputs{application, builder, context});
    };
    application.setMessageSink(builder.messageSinkFactory()(sinkInputs));

    if (auto hook = builder.takeSetupHook()) {
        if (auto hooked = hook(application); !hooked)
            return hooked.error();
    }

    // Only now do pages start loading: no page script runs and no page message arrives before the hook
    // has returned, since both need the loop.
    for (auto const& settings : configuration.windows) {
        if (auto window = application.nativeWindow(settings.label))
            window->navigate(startAddressFor(settings.url, configuration.build.distributionSource));
    }
    application.setLastWindowClosedHandler([] { gtk_main_quit(); });
    if (!application.windows().empty())
        gtk_main();
    // The user closed the last labelled window: the process ends here, with no host code on the way.
    std::exit(0);
}

} // namespace host::gtk
