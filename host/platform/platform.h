// The port the run step drives: what the host asks of a platform layer (the toolkit and its event loop,
// the web engine, the one web context, native windows with their web views, the native-UI modules, the
// system opener and the user's folders). The run step (app/run_application.h) decides the order and
// every rule; a platform layer only carries each request out. The Linux layer lives in platform/linux/;
// a second one would be a folder beside it implementing the same interface.
#pragma once

#include "host/assets/asset_server.h"
#include "host/assets/rgba_icon.h"
#include "host/base/result.h"
#include "host/config/host_configuration.h"
#include "host/config/window_settings.h"
#include "host/modules/event_hub.h"
#include "host/modules/native_modules.h"
#include "host/platform_api/application.h"
#include "host/platform_api/message_sink.h"
#include "host/platform_api/random_source.h"
#include "host/platform_api/system_opener.h"
#include "host/platform_api/window.h"
#include "host/security/scopes.h"
#include "host/security/user_folders.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::platform {

// Takes a build error that the platform cannot come back with, because the web engine failed from
// inside its own code while a web view was being made. Does not return.
using BuildFailureHandler = std::function<void(Error const& failure)>;

// The one web context's environment.
struct WebContextOptions {
    // The profile folder, or nothing for the engine's own default location.
    std::optional<std::filesystem::path> profileFolder;
    // The language pages are asked in, or nothing for the engine's default.
    std::optional<std::string> language;
};

// A labelled top-level window with its web view, as the run step handles it.
class PlatformWindow : public platform_api::Window {
  public:
    // Takes each text the window's pages posted.
    using MessageHandler = std::function<void(platform_api::WindowHandle const& window, std::string const& text)>;
    // Told once, when the native window has been destroyed (by the user, the page or the host).
    using DestroyHandler = std::function<void(std::string const& label)>;

    virtual void setMessageHandler(MessageHandler handler) = 0;
    virtual void setDestroyHandler(DestroyHandler handler) = 0;
    // Starts a navigation of the web view; the page loads from the event loop.
    virtual void navigate(std::string const& address) = 0;
};

// Opens one labelled window the one way the host opens windows (the run step's openWindow): scripts,
// window, web view, registration, first navigation. Main thread.
using WindowOpener = std::function<Result<std::shared_ptr<PlatformWindow>>(config::WindowSettings const& settings)>;

// What the native-UI modules work with; every reference lives until the process ends.
struct NativeModuleInputs {
    // The open labelled windows, by label.
    platform_api::Application const& windows;
    // Opens a window for "createWebview".
    WindowOpener openWindow;
    config::HostConfiguration const& configuration;
    // The application's name, which notifications carry.
    std::string applicationName;
    // File drops go to these events and grow these scopes.
    modules::EventHub& events;
    security::Scopes& scopes;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Loads the web engine (and the toolkit that comes with it). A missing engine is an error of kind
    // System whose text ends with the system's "file not found" and its code. Main thread.
    [[nodiscard]] virtual Result<void> loadEngine() = 0;

    // Opens the toolkit on the process's first thread and connects platform_api::postToMainThread to its
    // event loop. Fails when there is no display. After loadEngine.
    [[nodiscard]] virtual Result<void> startToolkit() = 0;

    // The operating system's cryptographic random source, for the invoke key. Needs nothing loaded.
    virtual platform_api::RandomSource randomSource() = 0;

    // The user's folders behind the scope variables, and the folder of the user's application data.
    virtual security::UserFolders userFolders() = 0;
    // The user's preferred locale as the system names it ("de_DE.UTF-8"), when there is one.
    virtual std::optional<std::string> preferredLocale() = 0;

    // Makes the one web context, once, before the first web view; the servers answer the app origin's
    // scheme and the asset protocol and must outlive the context.
    [[nodiscard]] virtual Result<void> makeWebContext(WebContextOptions const& options,
                                                      assets::AssetServer const& server,
                                                      assets::LocalAssetServer const& localServer) = 0;

    // Makes the native window of `settings`, not shown yet; `icon` becomes its icon unless it is empty.
    [[nodiscard]] virtual Result<std::shared_ptr<PlatformWindow>> createWindow(config::WindowSettings const& settings,
                                                                               assets::RgbaIcon const& icon) = 0;

    // Puts a web view of the web context into `window` with `startupScripts` run at the start of every
    // document, and shows the window as its settings say. The first web view of the run starts the engine
    // and waits until it has started; when the engine ends the process from inside its own code meanwhile,
    // that becomes `failStart`'s build error. An engine that cannot be loaded for this web view is an error.
    [[nodiscard]] virtual Result<void> attachWebView(PlatformWindow& window, config::WindowSettings const& settings,
                                                     std::vector<std::string> const& startupScripts,
                                                     BuildFailureHandler const& failStart) = 0;

    // The native-UI modules (Window, Dialog, Notification, GlobalShortcut, Clipboard) and file drops, over
    // the windows the run step made. Main thread, once the configured windows exist.
    virtual std::shared_ptr<modules::NativeModules> makeNativeModules(NativeModuleInputs inputs) = 0;

    // Runs the event loop until quitEventLoop is called. Main thread.
    virtual void runEventLoop() = 0;
    virtual void quitEventLoop() = 0;

    // Releases the web context; the run step calls it once its windows are gone, before the servers it
    // was made with go. Main thread.
    virtual void releaseWebContext() = 0;

    // The platform's system opener. Any thread.
    virtual std::shared_ptr<platform_api::SystemOpener> systemOpener() = 0;
};

// The exported factory of a platform layer's module: `extern "C" host::platform::Platform* kelsorPlatform()`.
// The object it gives lives as long as the process; the module is never unloaded.
inline constexpr char kPlatformFactoryName[] = "kelsorPlatform";
using PlatformFactory = Platform* (*)();

} // namespace host::platform
