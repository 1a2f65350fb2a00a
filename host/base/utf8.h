// The one check of UTF-8 text in the host: well-formed sequences only, so no overlong form, no
// surrogate (U+D800 to U+DFFF) and nothing past U+10FFFF. Runs of ASCII, the bulk of most texts, are
// checked eight bytes at a time.
//
//     if (!isValidUtf8(text)) return refuse("not valid UTF-8 text");
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// The length of the longest prefix of `bytes` that is well-formed UTF-8 (all of it when valid). A
// sequence cut short by the end is not part of it.
[[nodiscard]] std::size_t validUtf8Prefix(std::string_view bytes);

// How many bytes from `at` form one well-formed character (1 for ASCII), or, negated, how many bytes
// form the maximal ill-formed subpart there (at least one), the unit a lossy reader replaces.
[[nodiscard]] long scanUtf8Sequence(std::string_view bytes, std::size_t at);

[[nodiscard]] inline bool isValidUtf8(std::string_view bytes) {
    return validUtf8Prefix(bytes) == bytes.size();
}

} // namespace host
