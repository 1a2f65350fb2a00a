// The locality test: whether the document that posted a call may reach the host. Only the app origin
// may, and the remote origins that the security section lists for the window (none in this host).
#pragma once

#include "host/config/security_settings.h"

#include <string_view>
#include <vector>

namespace host::bridge {

// True when `address` stands on the app origin (platform_api::isAppOrigin, the rule every gate shares). Reads no
// state; any thread.
bool isLocalAddress(std::string_view address);

// True when a call of window `windowLabel` from the document at `documentAddress` may reach the host: the
// document is on the app origin, or `remoteOrigins` holds an entry whose origin is the document's
// ("scheme://authority", compared byte for byte after the scheme is lower-cased) and whose windows name
// `windowLabel`. Any thread.
bool mayCallHost(std::string_view windowLabel, std::string_view documentAddress,
                 std::vector<config::RemoteBridgeOrigin> const& remoteOrigins);

} // namespace host::bridge
