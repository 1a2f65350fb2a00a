// The Linux platform layer's answers to the run step: toolkit, engine and window calls, nothing decided.
#include "host/platform/linux/gtk_platform.h"

#include "host/platform/linux/engine_hooks.h"
#include "host/platform/linux/engine_start.h"
#include "host/platform/linux/gio_opener.h"
#include "host/platform/linux/main_thread.h"
#include "host/platform/linux/native/gtk_native_modules.h"
#include "host/platform/linux/native_window.h"
#include "host/platform/linux/system_random_source.h"
#include "host/platform/linux/user_folders.h"
#include "host/platform/linux/web_context.h"

#include <gtk/gtk.h>

#include <optional>
#include <string_view>

namespace host::gtk {

namespace {

constexpr std::string_view kNoDisplay = "cannot open the display";

// Asks the stand-in for the engine's loader, when a test set one, for window `label` from the event loop
// and waits for its report, handling the main thread's events meanwhile. No page is loading yet, so no
// page script runs while we wait.
Result<void> awaitEngineLoader(std::string const& label) {
    // Without a test loader there is nothing to wait for, and the engine decides alone.
    if (!engineHooks().loader)
        return {};
    // The idle callback gets a pointer to this stack object, which stays valid because the
    // function does not return until the callback has filled `report`.
    struct Pending {
        std::string label;
        std::optional<Result<void>> report;
    } pending{label, std::nullopt};
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto& waiting = *static_cast<Pending*>(data);
            waiting.report = engineHooks().loader(waiting.label);
            return G_SOURCE_REMOVE;
        },
        &pending);
    // Each iteration may block until some event arrives, and it dispatches whatever main-thread
    // events are pending, the idle callback among them.
    while (!pending.report)
        g_main_context_iteration(nullptr, TRUE);
    return *pending.report;
}

} // namespace

Result<void> GtkPlatform::startToolkit() {
    // Fails when the toolkit cannot open a display; the main-thread poster is installed only after
    // the toolkit has started.
    if (!gtk_init_check(nullptr, nullptr))
        return makeError(ErrorKind::System, std::string(kNoDisplay));
    installMainThreadPoster();
    return {};
}

platform_api::RandomSource GtkPlatform::randomSource() { return systemRandomSource(); }

security::UserFolders GtkPlatform::userFolders() { return gtk::userFolders(); }

std::optional<std::string> GtkPlatform::preferredLocale() {
    // GLib lists the user's language names most preferred first, so the first one is taken; a
    // missing or empty list means no preference.
    char const* const* locales = g_get_language_names();
    if (!locales || !locales[0])
        return std::nullopt;
    return std::string(locales[0]);
}

Result<void> GtkPlatform::makeWebContext(platform::WebContextOptions const& options,
                                         assets::AssetServer const& server,
                                         assets::LocalAssetServer const& localServer) {
    // Building the context reports no failure, so this always succeeds.
    m_webContext = gtk::makeWebContext(options, server, localServer);
    return {};
}

Result<std::shared_ptr<platform::PlatformWindow>> GtkPlatform::createWindow(config::WindowSettings const& settings,
                                                                            assets::RgbaIcon const& icon) {
    auto window = NativeWindow::create(settings, icon);
    if (!window)
        return window.error();
    return std::shared_ptr<platform::PlatformWindow>(std::move(*window));
}

Result<void> GtkPlatform::attachWebView(platform::PlatformWindow& window, config::WindowSettings const& settings,
                                        std::vector<std::string> const& startupScripts,
                                        platform::BuildFailureHandler const& failStart) {
    // Assumes `window` came from this platform's createWindow, the only maker of NativeWindow
    // here.
    auto& native = static_cast<NativeWindow&>(window);
    // Once the loop runs, views are attached directly: no test loader is asked and no
    // fatal-message handler is installed.
    if (m_loopStarted) {
        // The engine runs already (the configured windows have started it).
        native.attachWebView(m_webContext.get(), settings, startupScripts);
        return {};
    }
    if (auto loaded = awaitEngineLoader(settings.label); !loaded)
        return loaded.error();
    // While the engine starts, a fatal engine message goes to `failStart` and then aborts the
    // process, so this call may not return.
    startEngine(native, m_webContext.get(), settings, startupScripts, failStart);
    return {};
}

std::shared_ptr<modules::NativeModules> GtkPlatform::makeNativeModules(platform::NativeModuleInputs inputs) {
    return std::make_shared<GtkNativeModules>(std::move(inputs));
}

void GtkPlatform::runEventLoop() {
    // Set before gtk_main, so web views attached from inside the loop take the direct path.
    m_loopStarted = true;
    gtk_main();
}

void GtkPlatform::quitEventLoop() { gtk_main_quit(); }

// Each call makes a new opener; it holds no state.
std::shared_ptr<platform_api::SystemOpener> GtkPlatform::systemOpener() { return std::make_shared<GioOpener>(); }

} // namespace host::gtk
