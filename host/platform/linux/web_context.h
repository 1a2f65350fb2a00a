// The one web context of the platform layer: its website data manager on the profile folder, the preferred
// language and the app origin's custom scheme.
#pragma once

#include "host/platform/linux/gobject_ptr.h"
#include "host/assets/asset_server.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

namespace host::gtk {

struct WebContextOptions {
    // The profile folder, or nothing for the engine's own default location.
    std::optional<std::filesystem::path> profileFolder;
    // The language pages are asked in, or nothing for the engine's default.
    std::optional<std::string> language;
};

// Makes the context with its own data manager and registers the app scheme, answered by `server`, and
// the asset protocol's scheme, answered by `localServer`, both secure and CORS-enabled. Both servers must
// outlive the context. Main thread.
[[nodiscard]] GObjectPtr<WebKitWebContext> makeWebContext(WebContextOptions const& options,
                                                          assets::AssetServer const& server,
                                                          assets::LocalAssetServer const& localServer);

} // namespace host::gtk
