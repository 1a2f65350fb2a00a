// The length invariant of RgbaIcon.
#include "host/assets/rgba_icon.h"

#include <string>

namespace host::assets {

Result<void> checkRgbaIcon(RgbaIcon const& icon) {
    if (icon.rgba.size() % 4 != 0)
        return makeError(ErrorKind::InvalidInput, std::string(kIconNotWholePixelsText));
    // Computed in 64 bits: two u32 sides of a hostile icon would overflow a 32-bit product.
    if (icon.rgba.size() != std::uint64_t{icon.width} * icon.height * 4)
        return makeError(ErrorKind::InvalidInput, std::string(kIconSizeMismatchText));
    return {};
}

} // namespace host::assets
