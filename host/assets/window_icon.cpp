// The window icon's length rule.
#include "host/assets/window_icon.h"

#include <string>

namespace host::assets {

Result<void> checkWindowIcon(RgbaIcon const& icon) {
    // Computed in 128 bits: 2^32 x 2^32 x 4 does not fit in 64.
    unsigned __int128 const expected = static_cast<unsigned __int128>(icon.width) * icon.height * 4;
    if (icon.rgba.size() % 4 == 0 && expected == icon.rgba.size())
        return {};
    return makeError(ErrorKind::InvalidInput, std::string(kIconLengthRefusal) + std::to_string(icon.rgba.size()) +
                                                  " bytes for " + std::to_string(icon.width) + " x " +
                                                  std::to_string(icon.height) + " pixels");
}

} // namespace host::assets
