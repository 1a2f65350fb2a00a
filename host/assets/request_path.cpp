// Address to request path for the app origin.
#include "host/assets/request_path.h"

#include "host/assets/lossy_utf8.h"
#include "host/platform_api/app_origin.h"

#include <optional>

namespace host::assets {
namespace {

std::optional<unsigned char> hexValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

std::string percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            auto const high = hexValue(text[i + 1]);
            auto const low = hexValue(text[i + 2]);
            if (high && low) {
                decoded.push_back(static_cast<char>(*high << 4 | *low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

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
