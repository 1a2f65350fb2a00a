// The Linux platform layer on GTK 3 and WebKitGTK: the toolkit and its loop, the one web context, the
// native windows with their web views and the native-UI modules, as the run step asks for them.
#pragma once

#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/platform.h"

#include <webkit2/webkit2.h>

namespace host::gtk {

class GtkPlatform final : public platform::Platform {
  public:
    // Linked in with the toolkit: nothing to load.
    Result<void> loadEngine() override { return {}; }
    Result<void> startToolkit() override;
    platform_api::RandomSource randomSource() override;
    security::UserFolders userFolders() override;
    std::optional<std::string> preferredLocale() override;
    Result<void> makeWebContext(platform::WebContextOptions const& options, assets::AssetServer const& server,
                                assets::LocalAssetServer const& localServer) override;
    Result<std::shared_ptr<platform::PlatformWindow>> createWindow(config::WindowSettings const& settings,
                                                                   assets::RgbaIcon const& icon) override;
    Result<void> attachWebView(platform::PlatformWindow& window, config::WindowSettings const& settings,
                               std::vector<std::string> const& startupScripts,
                               platform::BuildFailureHandler const& failStart) override;
    std::shared_ptr<modules::NativeModules> makeNativeModules(platform::NativeModuleInputs inputs) override;
    void runEventLoop() override;
    void quitEventLoop() override;
    void releaseWebContext() override { m_webContext.reset(); }
    std::shared_ptr<platform_api::SystemOpener> systemOpener() override;

  private:
    GObjectPtr<WebKitWebContext> m_webContext;
    // Web views attached before the loop first runs start the engine and wait for it (see attachWebView).
    bool m_loopStarted = false;
};

} // namespace host::gtk
