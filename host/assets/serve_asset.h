// The request handler of the app origin: an address of the page becomes a response from the asset table,
// with the fallbacks that let the single-page front end own its routes.
#pragma once

#include "host/assets/asset_response.h"
#include "host/assets/asset_table.h"
#include "host/base/result.h"

#include <string_view>

namespace host::assets {

inline constexpr std::string_view kNoAssetText = "no asset answers the request, not even the start page";

// Answers the request for `address` (the whole address, query and fragment included) from `table`. Tries
// the key of the request path; on a miss writes the one line "Asset `P` not found; fallback to P.html" to
// standard error, then tries P + ".html", P + "/index.html" and "index.html". A stream that does not decode
// counts as a miss. The response: 200 "OK", "Content-Type" from mimeTypeFor on the request path,
// "Access-Control-Allow-Origin" with the app origin, and the decoded body (as UTF-8 text with U+FFFD for
// invalid sequences when the key found ends in ".html"). Fails (NotFound, kNoAssetText) when even the start
// page is missing. Runs on the window's thread; takes no lock.
[[nodiscard]] Result<AssetResponse> serveAsset(AssetTable const& table, std::string_view address);

} // namespace host::assets
