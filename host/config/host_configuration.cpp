// The compiled-in values of the host configuration.
#include "host/config/host_configuration.h"

namespace host::config {

namespace {

// Label "main" is the one setupHook looks up. The page is index.html as a local path under the app
// origin. The minimum size takes effect because both of its members are set.
WindowSettings mainWindowSettings() {
    WindowSettings window;
    window.label = kMainWindowLabel;
    window.url = WindowUrl{WindowUrl::Kind::LocalPath, "index.html"};
    window.center = true;
    window.width = 1280;
    window.height = 800;
    window.minWidth = 800;
    window.minHeight = 600;
    window.title = "Varnokel Kelsor";
    return window;
}

} // namespace

HostConfiguration makeHostConfiguration() {
    HostConfiguration configuration;
    configuration.application = {kProductName, kVersionText};
    configuration.windows = {mainWindowSettings()};

    // This is a local path, so both builds take the front end from the build folder rather than
    // from an address.
    FrontendSource const buildFolder{WindowUrl::Kind::LocalPath, "../build/web"};
    configuration.build.developmentSource = buildFolder;
    configuration.build.distributionSource = buildFolder;
    configuration.build.withGlobalBridge = true;

    PackagingSection& packaging = configuration.packaging;
    packaging.identifier = kIdentifier;
    packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                       "icons/icon.ico"};
    // The fields are given in declaration order: window width and height, icon point, link point,
    // then no background and no window position.
    packaging.diskImage = DiskImageSettings{660, 400, {180, 170}, {480, 170}, std::nullopt, std::nullopt};
    packaging.macosMinimumSystemVersion = "10.13";
    packaging.rpm = RpmSettings{"1", 0};

    configuration.security = makeSecuritySettings();

    configuration.tray = TraySection{"icons/icon.png", std::nullopt};
    return configuration;
}

} // namespace host::config
