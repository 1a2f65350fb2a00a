// Request path to table key.
#include "host/assets/asset_key.h"

namespace host::assets {

std::string assetKeyFor(std::string_view requestPath) {
    std::string key;
    key.reserve(requestPath.size() + 1);
    std::size_t start = 0;
    // The "<=" keeps the text after the last separator, or the whole path when there is none, as
    // the final component: "a//b" yields "a", "" and "b", and so the key "/a/b".
    while (start <= requestPath.size()) {
        std::size_t end = requestPath.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = requestPath.size();
        std::string_view const component = requestPath.substr(start, end - start);
        if (!component.empty() && component != ".") {
            key.push_back('/');
            key.append(component);
        }
        start = end + 1;
    }
    if (key.empty())
        key.push_back('/');
    return key;
}

} // namespace host::assets
