/*
 * Turns each "%" and two hexadecimal digits into that byte, and checks that every "%" starts such
 * an escape; both functions ask escapeAt, so they agree on what an escape is, and percentDecode
 * keeps any other "%" as it is.
 */
#include "host/base/percent_decoding.h"

#include <optional>

namespace host {

namespace {

std::optional<unsigned char> hexValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    return std::nullopt;
}

// The byte of the escape at `at` ("%" and two hexadecimal digits), if there is one.
std::optional<unsigned char> escapeAt(std::string_view text, std::size_t at) {
    // The two digits must sit before the end: in "a%4" (size 3) the "%" at 1 fails, since 1 + 2 >=
    // 3.
    if (text[at] != '%' || at + 2 >= text.size())
        return std::nullopt;
    auto const high = hexValue(text[at + 1]);
    auto const low = hexValue(text[at + 2]);
    if (!high || !low)
        return std::nullopt;
    return static_cast<unsigned char>(*high << 4 | *low);
}

} // namespace

std::string percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (auto const byte = escapeAt(text, i)) {
            decoded.push_back(static_cast<char>(*byte));
            // Skips both digits, so decoded bytes are never read again: "%2541" gives "%41", not
            // "A".
            i += 2;
            continue;
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

bool isWellPercentEncoded(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && !escapeAt(text, i))
            return false;
    }
    return true;
}

} // namespace host
