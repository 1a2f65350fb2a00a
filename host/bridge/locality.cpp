// The locality test against the app origin and the security section's remote origins.
#include "host/bridge/locality.h"

#include "host/platform_api/app_origin.h"

#include <algorithm>
#include <string>

namespace host::bridge {

namespace {

// "scheme://authority" of an address with an authority, the scheme lower-cased; empty otherwise.
std::string originOf(std::string_view address) {
    auto const colon = address.find(':');
    if (colon == std::string_view::npos || address.substr(colon + 1, 2) != "//")
        return {};
    std::string origin;
    for (char c : address.substr(0, colon))
        origin.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    std::string_view const rest = address.substr(colon + 3);
    origin += "://";
    // The authority ends at the first "/", "?" or "#"; with none of them, the whole rest is kept.
    origin += rest.substr(0, rest.find_first_of("/?#"));
    return origin;
}

} // namespace

bool isLocalAddress(std::string_view address) {
    return platform_api::isAppOrigin(address);
}

bool mayCallHost(std::string_view windowLabel, std::string_view documentAddress,
                 std::vector<config::RemoteBridgeOrigin> const& remoteOrigins) {
    // The app origin passes whatever the window label and the remote list hold.
    if (isLocalAddress(documentAddress))
        return true;
    if (remoteOrigins.empty())
        return false;
    std::string const origin = originOf(documentAddress);
    // An address without an authority can match no entry.
    if (origin.empty())
        return false;
    // An entry admits the call only when both its origin and one of its window labels match.
    return std::any_of(remoteOrigins.begin(), remoteOrigins.end(), [&](config::RemoteBridgeOrigin const& entry) {
        return entry.origin == origin &&
               std::find(entry.windows.begin(), entry.windows.end(), windowLabel) != entry.windows.end();
    });
}

} // namespace host::bridge
