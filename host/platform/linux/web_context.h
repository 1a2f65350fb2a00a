// The one web context of the platform layer: its website data manager on the profile folder, the preferred
// language and the app origin's custom scheme.
#pragma once

#include "host/platform/platform.h"

#include "host/platform/linux/gobject_ptr.h"
#include "host/assets/asset_server.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

namespace host::gtk {


// Makes the context with its own data manager and registers the app scheme, answered by `server`, and
// the asset protocol's scheme, answered by `localServer`, both secure and CORS-enabled. Both servers must
// outlive the context. Main thread.
[[nodiscard]] GObjectPtr<WebKitWebContext> makeWebContext(platform::WebContextOptions const& options,
                                                          assets::AssetServer const& server,
                                                          assets::LocalAssetServer const& localServer);

} // namespace host::gtk
