// The window icon's length rule, checked before an icon is handed to a native window.
#pragma once

#include "host/assets/rgba_icon.h"
#include "host/base/result.h"

#include <string_view>

namespace host::assets {

inline constexpr std::string_view kIconLengthRefusal = "icon has a byte count that does not match its size: ";

// Succeeds when `icon` holds exactly width * height * 4 bytes (so an empty icon of 0 x 0 passes);
// otherwise InvalidInput naming the byte count and the size.
[[nodiscard]] Result<void> checkWindowIcon(RgbaIcon const& icon);

} // namespace host::assets
