// SHA-256 in the two forms the generator needs: hexadecimal (cache and stream names) and the
// content-security-policy source expression of a script.
#pragma once

#include <string>
#include <string_view>

namespace host::embed {

// Returns the SHA-256 of `bytes` as 64 lowercase hexadecimal digits.
[[nodiscard]] std::string sha256Hex(std::string_view bytes);

// Returns "'sha256-" + the standard Base64 of the SHA-256 of `bytes` + "'": 53 characters.
[[nodiscard]] std::string cspScriptHash(std::string_view bytes);

} // namespace host::embed
