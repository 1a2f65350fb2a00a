// Replacing ill-formed UTF-8: the host's own check finds the valid prefix; past it, a scanner after the
// well-formed byte sequences table (the lead byte fixes the length and the range of the second byte,
// which shuts out overlong forms, surrogates and code points past U+10FFFF) finds each maximal
// ill-formed subpart.
#include "host/assets/lossy_utf8.h"

#include "host/base/utf8.h"

namespace host::assets {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Returns how many bytes from `at` form one well-formed character, or, negated, how many bytes form the
// maximal ill-formed subpart there (at least one).
long scanCharacter(std::string_view bytes, std::size_t at) {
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
        if (lead == 0xED)
            secondHigh = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90; // overlong below U+10000
        if (lead == 0xF4)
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

} // namespace

std::string toValidUtf8(std::string_view bytes) {
    std::size_t at = validUtf8Prefix(bytes);
    if (at == bytes.size())
        return std::string(bytes);

    std::string text;
    text.reserve(bytes.size() + 16);
    text.append(bytes.substr(0, at));
    while (at < bytes.size()) {
        long const scanned = scanCharacter(bytes, at);
        if (scanned > 0) {
            text.append(bytes.substr(at, static_cast<std::size_t>(scanned)));
            at += static_cast<std::size_t>(scanned);
        } else {
            text.append(kReplacementCharacter);
            at += static_cast<std::size_t>(-scanned);
        }
    }
    return text;
}

} // namespace host::assets
