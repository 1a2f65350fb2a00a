// The asset protocol: the window shell's second custom scheme, serving local files by absolute path
// ("asset://localhost/" + the percent-encoded path, as convertFileSrc writes it), each file behind the
// asset scope's path check. The platform layer hands each request here and finishes it with the answer.
#pragma once

#include "host/assets/asset_response.h"
#include "host/base/result.h"
#include "host/security/path_scope.h"

#include <string_view>

namespace host::security {

// True when `pageUrl` stands on the app origin: the same scheme, host and port as kelsor://localhost.
bool isOnAppOrigin(std::string_view pageUrl);

// Answers one request of `address` (the whole requested address; query and fragment are ignored) made
// by a web view whose top-level page is at `topLevelPageUrl`.
// - 403 with an empty body when that page does not stand on the app origin (the asset scope admits every
//   local file, so no other page may read through it), and when the asset scope refuses the file;
// - 200 with the file's bytes and its type from mimeTypeFor otherwise.
// Every answer carries "Access-Control-Allow-Origin" with the app origin alone. Fails (NotFound) for a
// missing file, (InvalidInput) for an address that is not of the scheme or badly percent-encoded, and
// (Io) when the file cannot be read; the platform then fails the request. Any thread.
Result<assets::AssetResponse> serveLocalAsset(std::string_view address, std::string_view topLevelPageUrl,
                                              PathScope const& assetScope);

} // namespace host::security
