// The app origin: the window shell's custom scheme on host "localhost". WebKitGTK cannot serve "https"
// itself, so the page's origin is this scheme's; the bridge's locality test, the asset responses'
// "Access-Control-Allow-Origin" and the start-up scripts all read it from here.
#pragma once

#include <string_view>

namespace host::shell {

inline constexpr std::string_view kAppScheme = "kelsor";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "kelsor://localhost";

// The second custom scheme, serving local files by absolute path (the one convertFileSrc names by default).
inline constexpr std::string_view kAssetScheme = "asset";

// The operating-system name written into the start-up scripts.
inline constexpr std::string_view kOperatingSystemName = "linux";

} // namespace host::shell
