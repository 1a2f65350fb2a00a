// The asset protocol: the platform layer's second custom scheme, serving local files by absolute path
// ("asset://localhost/" + the percent-encoded path, as convertFileSrc writes it), each file behind the
// asset scope's path check. The platform layer hands each request here and finishes it with the answer.
#pragma once

#include "host/assets/asset_response.h"
#include "host/base/result.h"
#include "host/security/path_scope.h"

#include <string_view>

namespace host::assets {

// Answers one request of `address` (the whole requested address; query and fragment are ignored) made
// by the document at `requestingDocumentUrl` (the platform says which document asked).
// - 403 with an empty body when that document is not on the app origin (platform_api::isAppOrigin: the asset
//   scope admits every local file, so no other document may read through it), and when the asset scope
//   refuses the file; 403 too when a link stands in the checked path at the time the file is opened;
// - 200 with the open file as the body (AssetResponse::file: the descriptor and the size it had when it
//   was checked, nothing of it read) and its type from mimeTypeFor on its first 64 KiB otherwise.
// The body is streamed from the descriptor, so no size limit applies: memory stays bounded for any size.
// Every answer carries "Access-Control-Allow-Origin" with the app origin alone. Fails (NotFound) for a
// missing file, (InvalidInput) for an address that is not of the scheme or badly percent-encoded, and
// (Io) when the file cannot be read or is refused: anything but a regular file (FIFOs are never waited
// on) and a file that reports a size of 0 but has bytes (/proc, /sys); the platform then fails the
// request. Any thread; it may wait on the file system, so not the main thread.
Result<AssetResponse> serveLocalAsset(std::string_view address, std::string_view requestingDocumentUrl,
                                              security::PathScope const& assetScope);

} // namespace host::assets
