// The first address a window's web view opens.
#pragma once

#include "host/config/window_settings.h"

#include <string>

namespace host::app {

// An absolute `url` as it is. A local path is served from `base`: the app origin, or the front end's
// address when the configuration's distribution source is one. The page "index.html" is the base
// itself; any other path is joined to it with one "/".
[[nodiscard]] std::string startAddressFor(config::WindowUrl const& url, config::WindowUrl const& distributionSource);

} // namespace host::app
