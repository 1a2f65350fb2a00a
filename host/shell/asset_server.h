// The request handler of the app origin's custom scheme, as the window shell calls it for every request.
#pragma once

#include "host/assets/asset_response.h"
#include "host/base/result.h"

#include <functional>
#include <string>

namespace host::shell {

// Takes the whole request address (scheme, host, path, query and fragment, percent-escapes undecoded)
// and returns the response, or an error when nothing can be served; the request then fails in the page.
// Called on the main thread, one request at a time.
using AssetServer = std::function<Result<assets::AssetResponse>(std::string const& uri)>;

// The request handler of the asset protocol's scheme (local files by absolute path): takes the whole
// request address and the address of the requesting web view's top-level page. Main thread.
using LocalAssetServer =
    std::function<Result<assets::AssetResponse>(std::string const& uri, std::string const& topLevelPageUrl)>;

} // namespace host::shell
