// Making the per-run invoke key.
#include "host/bridge/invoke_key.h"

#include "host/bridge/z85.h"

#include <array>

namespace host::bridge {

Result<InvokeKey> InvokeKey::generate(platform_api::RandomSource const& source) {
    std::array<std::uint8_t, kByteCount> bytes{};
    auto filled = source(bytes);
    if (!filled)
        return makeError(filled.error().kind, "failed to generate invoke key: " + filled.error().text);
    auto text = z85Encode(bytes);
    // Sixteen bytes are a whole number of Z85 groups, so encoding cannot fail.
    return InvokeKey(std::move(*text));
}

} // namespace host::bridge
