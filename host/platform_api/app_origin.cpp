// The app-origin rule.
#include "host/platform_api/app_origin.h"

namespace host::platform_api {

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string_view> pathOnAppOrigin(std::string_view address) {
    auto const colon = address.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringAsciiCase(address.substr(0, colon), kAppScheme))
        return std::nullopt;
    std::string_view rest = address.substr(colon + 1);
    if (!rest.starts_with("//"))
        return std::nullopt;
    rest.remove_prefix(2);
    // The authority runs to the first "/", "?" or "#". The whole authority is compared, so that nothing in
    // it (user information, a port, a backslash, white space, a longer host name) can pass for the host.
    std::size_t const end = rest.find_first_of("/?#");
    std::string_view const authority = rest.substr(0, end);
    std::string_view const path = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    if (authority == kAppHost)
        return path;
    if (authority.size() == kAppHost.size() + 1 && authority.starts_with(kAppHost) && authority.back() == ':')
        return path;
    return std::nullopt;
}

bool isAppOrigin(std::string_view address) {
    return pathOnAppOrigin(address).has_value();
}

} // namespace host::platform_api
