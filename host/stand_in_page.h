// A temporary asset server until the embedded asset table serves the front end: every request of the
// app origin gets the front end's index page, embedded when the host is built.
#pragma once

#include "host/shell/asset_server.h"

namespace host {

// Serves the embedded index page for every address, as text/html with the app origin allowed.
[[nodiscard]] shell::AssetServer makeStandInAssetServer();

} // namespace host
