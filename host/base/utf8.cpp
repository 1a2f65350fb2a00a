// Checking UTF-8: whole words of ASCII at once, then one sequence at a time after the table of
// well-formed byte sequences (the lead byte fixes the length and the range of the second byte).
#include "host/base/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace host {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t wordAt(unsigned char const* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The length of the well-formed sequence at `at` (its lead byte is 0x80 or above), or 0.
std::size_t sequenceLength(unsigned char const* at, std::size_t left) {
    unsigned char const lead = at[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below U+0800
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (length > left || at[1] < low || at[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace

std::size_t validUtf8Prefix(std::string_view bytes) {
    auto const* const data = reinterpret_cast<unsigned char const*>(bytes.data());
    std::size_t const size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        // ASCII: four words at a time, then one.
        while (at + 32 <= size &&
               ((wordAt(data + at) | wordAt(data + at + 8) | wordAt(data + at + 16) | wordAt(data + at + 24)) &
                kHighBits) == 0)
            at += 32;
        while (at + 8 <= size) {
            std::uint64_t const high = wordAt(data + at) & kHighBits;
            if (high != 0) {
                if constexpr (std::endian::native == std::endian::little)
                    at += static_cast<std::size_t>(std::countr_zero(high)) / 8;
                break;
            }
            at += 8;
        }
        if (at >= size)
            break;
        if (data[at] < 0x80) {
            ++at;
            continue;
        }
        std::size_t const length = sequenceLength(data + at, size - at);
        if (length == 0)
            return at;
        at += length;
    }
    return size;
}

} // namespace host
