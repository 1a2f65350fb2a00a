// Reading bytes as UTF-8 text the forgiving way a browser does: every ill-formed sequence becomes U+FFFD.
#pragma once

#include "host/base/utf8.h"

#include <string>
#include <string_view>

namespace host::assets {

// Returns `bytes` with each maximal ill-formed subsequence replaced by one U+FFFD (EF BF BD), the
// substitution that browsers and most decoders apply; well-formed input comes back unchanged.
[[nodiscard]] std::string toValidUtf8(std::string_view bytes);

} // namespace host::assets
