// Z85 encoding and decoding.
#include "host/bridge/z85.h"

#include <array>

namespace host::bridge {

namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

// Maps each alphabet character's byte to its index, 0 to 84, and every other byte to -1, so
// decoding rejects a foreign character with one lookup.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    for (int& entry : table)
        entry = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return table;
}
constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

} // namespace

Result<std::string> z85Encode(std::span<std::uint8_t const> bytes) {
    // Empty input passes and encodes to empty text; each group of four bytes gives five
    // characters.
    if (bytes.size() % 4 != 0)
        return makeError(ErrorKind::InvalidInput, "Z85 input length must be a multiple of 4");
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        char group[5];
        // Digits are written from the last position back, so the most significant comes first: the
        // value 85 gives the alphabet indexes 0, 0, 0, 1, 0.
        for (int digit = 4; digit >= 0; --digit) {
            group[digit] = kAlphabet[value % 85];
            value /= 85;
        }
        text.append(group, 5);
    }
    return text;
}

Result<std::vector<std::uint8_t>> z85Decode(std::string_view text) {
    if (text.size() % 5 != 0)
        return makeError(ErrorKind::InvalidInput, "Z85 text length must be a multiple of 5");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 5 * 4);
    for (std::size_t i = 0; i < text.size(); i += 5) {
        // Five base-85 digits reach 85^5 - 1 = 4437053124, above 2^32 - 1 = 4294967295, so the sum
        // needs 64 bits and the check below rejects the excess.
        std::uint64_t value = 0;
        for (std::size_t j = 0; j < 5; ++j) {
            int digit = kDecodeTable[static_cast<unsigned char>(text[i + j])];
            if (digit < 0)
                return makeError(ErrorKind::InvalidInput, "Z85 text holds a character outside its alphabet");
            value = value * 85 + static_cast<std::uint64_t>(digit);
        }
        if (value > 0xFFFFFFFFu)
            return makeError(ErrorKind::InvalidInput, "Z85 group exceeds 32 bits");
        // Bytes go out most significant first, matching the big-endian packing in z85Encode.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return bytes;
}

} // namespace host::bridge
