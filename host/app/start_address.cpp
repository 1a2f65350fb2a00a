// Working out a window's first address.
#include "host/app/start_address.h"

#include "host/platform_api/app_origin.h"

#include <string_view>

namespace host::app {

std::string startAddressFor(config::WindowUrl const& url, config::WindowUrl const& distributionSource) {
    if (url.kind == config::WindowUrl::Kind::External)
        return url.value;
    std::string base = distributionSource.kind == config::WindowUrl::Kind::External ? distributionSource.value
                                                                                    : std::string(platform_api::kAppOrigin);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // Only this exact value opens the bare origin; the asset server maps the empty path back to it.
    if (url.value == "index.html")
        return base;
    std::string_view path = url.value;
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return base + "/" + std::string(path);
}

} // namespace host::app
