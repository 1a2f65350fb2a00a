// Percent-decoding of addresses: the one decoder of the host.
//
//     if (!isWellPercentEncoded(path)) return refuse();
//     std::string const bytes = percentDecode(path);
#pragma once

#include <string>
#include <string_view>

namespace host {

// `text` with each "%" followed by two hexadecimal digits replaced by that byte; any other "%" stays.
[[nodiscard]] std::string percentDecode(std::string_view text);

// Whether every "%" of `text` is followed by two hexadecimal digits.
[[nodiscard]] bool isWellPercentEncoded(std::string_view text);

} // namespace host
