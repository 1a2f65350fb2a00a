// Z85, the printable encoding of binary data in groups of four bytes: each group is read as a big-endian
// 32-bit number and written as five characters of the Z85 alphabet, most significant digit first.
#pragma once

#include "host/base/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::bridge {

// Encodes `bytes`, whose length must be a multiple of 4 (otherwise InvalidInput).
Result<std::string> z85Encode(std::span<std::uint8_t const> bytes);

// Decodes `text`, whose length must be a multiple of 5 and whose characters must be of the alphabet.
Result<std::vector<std::uint8_t>> z85Decode(std::string_view text);

} // namespace host::bridge
