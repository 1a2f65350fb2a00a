// The asset protocol: the window shell's second custom scheme, serving local files by absolute path
// ("asset://localhost/" + the percent-encoded path, as convertFileSrc writes it), each file behind the
// asset scope's path check. The platform layer hands each request here and finishes it with the answer.
#pragma once

#include "host/assets/asset_response.h"
#include "host/base/result.h"
#include "host/security/path_scope.h"

#include <cstdint>
#include <string_view>

namespace host::security {

// The most that one request reads of a file: 256 MiB. The body is read whole (on a worker of the platform
// layer) before it goes to the engine, so a larger file is refused, naming kAssetLimitText.
inline constexpr std::uint64_t kMaxAssetBytes = std::uint64_t{256} << 20;
inline constexpr std::string_view kAssetLimitText = "the limit of 268435456 bytes (256 MiB) for one asset";

// Answers one request of `address` (the whole requested address; query and fragment are ignored) made
// by the document at `requestingDocumentUrl` (the platform says which document asked).
// - 403 with an empty body when that document is not on the app origin (shell::isAppOrigin: the asset
//   scope admits every local file, so no other document may read through it), and when the asset scope
//   refuses the file; 403 too when a link stands in the checked path at the time the file is opened;
// - 200 with the file's bytes and its type from mimeTypeFor otherwise.
// Every answer carries "Access-Control-Allow-Origin" with the app origin alone. Fails (NotFound) for a
// missing file, (InvalidInput) for an address that is not of the scheme or badly percent-encoded, and
// (Io) when the file cannot be read or is refused: anything but a regular file (FIFOs are never waited
// on), a file above kMaxAssetBytes, a file that reports a size of 0 but has bytes (/proc, /sys); the
// platform then fails the request. Any thread; it may wait on the file system, so not the main thread.
Result<assets::AssetResponse> serveLocalAsset(std::string_view address, std::string_view requestingDocumentUrl,
                                              PathScope const& assetScope);

} // namespace host::security
