// The locality test against the app origin.
#include "host/bridge/locality.h"

#include "host/shell/app_origin.h"

namespace host::bridge {

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool isLocalAddress(std::string_view address) {
    auto const colon = address.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringAsciiCase(address.substr(0, colon), shell::kAppScheme))
        return false;
    std::string_view rest = address.substr(colon + 1);
    if (!rest.starts_with("//"))
        return false;
    rest.remove_prefix(2);
    // The authority runs to the first "/", "?" or "#". Anything else in it (user information before an
    // "@", a port, a backslash, white space, a longer host name) makes it a different authority; the
    // comparison is of the whole authority, so no host-name parser can be tricked into reading "localhost"
    // out of it.
    std::string_view const authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority == shell::kAppHost)
        return true;
    // An empty port is the same as none.
    return authority.size() == shell::kAppHost.size() + 1 && authority.starts_with(shell::kAppHost) &&
           authority.back() == ':';
}

} // namespace host::bridge
