// The test pages' own escaping of texts that travel in an address, as the page's encodeURIComponent does.
#pragma once

#include <string>
#include <string_view>

namespace host::testing {

// Every byte but A-Z a-z 0-9 - _ . ! ~ * ' ( ) as "%XX".
inline std::string encodeComponent(std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    constexpr std::string_view kKept = "-_.!~*'()";
    std::string encoded;
    for (unsigned char const c : text) {
        bool const kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          kKept.find(static_cast<char>(c)) != std::string_view::npos;
        if (kept) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    return encoded;
}

} // namespace host::testing
