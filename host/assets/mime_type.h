// The content type of a served body: the body's file signature first, then the request path's suffix.
// Both the app origin's asset serving and the local-file asset protocol answer with it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace host::assets {

// Returns the content type for `body` requested as `requestPath` (the path as requested, without the
// leading "/", not the key of a fallback). A path ending in ".svg" is typed by its suffix alone, so an SVG
// that starts with an XML declaration stays "image/svg+xml". Otherwise a recognised signature wins unless
// it only says "text/plain"; then the text after the path's last "." (the whole path when it has none)
// picks from a fixed table, and any other suffix gives "text/html". Pure; any thread.
[[nodiscard]] std::string mimeTypeFor(std::span<unsigned char const> body, std::string_view requestPath);

} // namespace host::assets
