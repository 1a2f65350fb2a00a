// Address to request path for the app origin.
#include "host/assets/request_path.h"

#include "host/base/percent_decoding.h"

#include "host/assets/lossy_utf8.h"
#include "host/platform_api/app_origin.h"

#include <optional>

namespace host::assets {
std::string requestPathFor(std::string_view address) {
    std::string_view const withoutQuery = address.substr(0, address.find_first_of("?#"));
    // A request for another host under the scheme gets the start page.
    std::string_view path = platform_api::pathOnAppOrigin(withoutQuery).value_or(std::string_view{});
    if (path.ends_with('/'))
        path.remove_suffix(1);
    std::string decoded = toValidUtf8(percentDecode(path));
    if (decoded.empty())
        return std::string(kStartPagePath);
    decoded.erase(0, 1);
    return decoded;
}

} // namespace host::assets
