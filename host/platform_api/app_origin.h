// The app origin: the platform layer's custom scheme on host "localhost". WebKitGTK cannot serve "https"
// itself, so the page's origin is this scheme's; the bridge's locality test, the asset protocol's gate,
// the app scheme's request reader, the asset responses' "Access-Control-Allow-Origin" and the start-up
// scripts all read it from here.
#pragma once

#include <optional>
#include <string_view>

namespace host::platform_api {

inline constexpr std::string_view kAppScheme = "kelsor";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "kelsor://localhost";

// The second custom scheme, serving local files by absolute path (the one convertFileSrc names by default).
inline constexpr std::string_view kAssetScheme = "asset";

// The operating-system name written into the start-up scripts.
inline constexpr std::string_view kOperatingSystemName = "linux";

// The one rule of every gate that asks whether an address stands on the app origin. True when `address`
// is the app scheme (letters in any case: URL parsers lower-case the scheme, so "KELSOR://localhost/" is
// the same origin to the engine), then "//", then an authority that is exactly "localhost" or
// "localhost:" (an empty port is no port, as parsers read it), ending at the end, "/", "?" or "#".
// Everything else is another origin: user information, any port, another letter case of the host (the
// engine keeps the host of a custom scheme as written), a trailing dot, an IPv6 literal, a
// percent-encoded host, a backslash or another scheme ("blob:kelsor://localhost/..." included). Pure.
bool isAppOrigin(std::string_view address);

// The part of `address` after the app origin's authority (a path, query and fragment, possibly empty),
// or nothing when isAppOrigin(address) is false. Pure.
std::optional<std::string_view> pathOnAppOrigin(std::string_view address);

} // namespace host::platform_api
