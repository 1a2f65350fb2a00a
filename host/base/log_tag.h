// The tag that starts every line the host writes into a log of its own: its traces on standard output
// and its warnings on a page's console.
#pragma once

#include <string_view>

namespace host {

inline constexpr std::string_view kHostLogTag = "[KelsorHost]";

} // namespace host
