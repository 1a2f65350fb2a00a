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

} // namespace

long scanUtf8Sequence(std::string_view bytes, std::size_t at) {
    auto const byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char const lead = byteAt(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0; // overlong below U+0800
        else if (lead == 0xED)
            secondHigh = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            secondHigh = 0x8F; // past U+10FFFF
    } else {
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size())
            return -static_cast<long>(i);
        unsigned char const low = i == 1 ? secondLow : 0x80;
        unsigned char const high = i == 1 ? secondHigh : 0xBF;
        unsigned char const next = byteAt(at + i);
        if (next < low || next > high)
            return -static_cast<long>(i);
    }
    return static_cast<long>(length);
}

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
        long const length = scanUtf8Sequence(bytes, at);
        if (length < 0)
            return at;
        at += static_cast<std::size_t>(length);
    }
    return size;
}

} // namespace host
