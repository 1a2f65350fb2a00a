// Router refusal texts and the naming rule of events and window labels.
#include "host/modules/refusals.h"

#include "host/bridge/bridge.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace host::modules {

std::string moduleNotEnabled(std::string_view moduleName) {
    // The bridge refuses the same case when no router is installed; the text is defined there.
    return bridge::moduleNotEnabledText(moduleName);
}

std::string notInAllowList(std::string_view name) {
    return "'" + std::string(name) + "' not in the allowlist (" + std::string(kAllowListReference) + ")";
}

std::string apiNotInAllowList() {
    return "API not in the allowlist (" + std::string(kAllowListReference) + ")";
}

std::string noNativeImplementation(std::string_view moduleName) {
    return "The " + std::string(moduleName) + " module has no native implementation in this build of the host.";
}

bool isEventName(std::string_view text) {
    std::int32_t offset = 0;
    auto const length = static_cast<std::int32_t>(text.size());
    if (text.size() > INT32_MAX)
        return false;
    while (offset < length) {
        UChar32 character = 0;
        U8_NEXT(text.data(), offset, length, character);
        if (character < 0)
            return false;
        if (character == '-' || character == '/' || character == ':' || character == '_')
            continue;
        if (!u_isalnum(character))
            return false;
    }
    return true;
}

} // namespace host::modules
