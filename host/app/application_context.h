// What the host's entry assembles and hands to the run step together with the builder, in the order the
// pieces are made.
#pragma once

#include "host/assets/rgba_icon.h"
#include "host/config/host_configuration.h"
#include "host/config/package_info.h"
#include "host/security/path_variables.h"
#include "host/security/scopes.h"
#include "host/assets/asset_server.h"

#include "host/platform_api/system_opener.h"

#include <memory>

namespace host::security {
class ShellOpenPattern;
}

namespace host::app {

struct ApplicationContext {
    // Read-only for the rest of the run; any thread may read it.
    std::shared_ptr<config::HostConfiguration const> configuration;
    // Serves the app origin from the embedded front end; it holds the shared handle of the asset table.
    assets::AssetServer assetServer;
    // The default window icon (256 x 256) and the tray icon (1024 x 1024). No tray is ever made, so the
    // tray icon stays a view of the executable's read-only data, neither copied nor read.
    assets::RgbaIcon windowIcon;
    assets::RgbaIconView trayIcon;
    config::PackageInfo packageInfo;
    // The compiled shell-open pattern, the one gate for every address opened outside the host.
    std::shared_ptr<security::ShellOpenPattern const> shellOpenPattern;

    // Set by the run step's scopes stage, before any window exists: the folders behind the path variables
    // and the compiled file-system and asset scopes, shared by every window.
    security::PathVariables pathVariables;
    std::shared_ptr<security::Scopes> scopes;
    // Serves the asset protocol behind the asset scope; set with the scopes.
    assets::LocalAssetServer localAssetServer;
    // The platform's opener of addresses and files; made by the run step once the engine is loaded.
    std::shared_ptr<platform_api::SystemOpener> systemOpener;
};

} // namespace host::app
