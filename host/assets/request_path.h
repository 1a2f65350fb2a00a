// Turns the address of an app-origin request into the request path that the asset lookup and the content
// type work from ("flutter.js", "assets/FontManifest.json", "index.html").
#pragma once

#include <string>
#include <string_view>

namespace host::assets {

// The request path for the empty path: the start page.
inline constexpr std::string_view kStartPagePath = "index.html";

// Returns the request path of `address`: cut at the first "?" or "#"; the part after the app origin
// (platform_api::pathOnAppOrigin; an address that is not on the app origin gives the empty path, the start page); one trailing "/" dropped; "%XX" escapes
// decoded (any other "%" kept) and invalid UTF-8 replaced by U+FFFD; then the empty path becomes
// "index.html" and any other loses its leading "/". Pure; any thread.
[[nodiscard]] std::string requestPathFor(std::string_view address);

} // namespace host::assets
