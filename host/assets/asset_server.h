// The request handler of the app origin's custom scheme, as the platform layer calls it for every request.
#pragma once

#include "host/assets/asset_response.h"
#include "host/base/result.h"

#include <functional>
#include <string>

namespace host::assets {

// Takes the whole request address (scheme, host, path, query and fragment, percent-escapes undecoded)
// and returns the response, or an error when nothing can be served; the request then fails in the page.
// Called on the main thread, one request at a time.
using AssetServer = std::function<Result<assets::AssetResponse>(std::string const& uri)>;

// The request handler of the asset protocol's scheme (local files by absolute path): takes the whole
// request address and the address (or origin) of the document that made the request. Called on a worker
// thread, several requests at once, so it may wait on the file system; it opens and checks the file there
// and answers with the open file as the body (AssetResponse::file), which the platform streams.
using LocalAssetServer =
    std::function<Result<assets::AssetResponse>(std::string const& uri, std::string const& requestingDocumentUrl)>;

} // namespace host::assets
