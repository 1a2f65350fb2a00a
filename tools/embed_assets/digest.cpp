// SHA-256 through OpenSSL's libcrypto.
#include "tools/embed_assets/digest.h"

#include <array>
#include <cstdlib>
#include <openssl/evp.h>

namespace host::embed {
namespace {

std::array<unsigned char, 32> sha256(std::string_view bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    // EVP_Digest fails only when the allocator does; a build tool may stop there.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32)
        std::abort();
    return digest;
}

} // namespace

std::string sha256Hex(std::string_view bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (unsigned char byte : sha256(bytes)) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

std::string cspScriptHash(std::string_view bytes) {
    auto const digest = sha256(bytes);
    // Base64 of 32 bytes: 44 characters with one "=" of padding, and EVP_EncodeBlock's closing NUL.
    std::array<unsigned char, 45> base64{};
    int const written = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size()));
    return "'sha256-" + std::string(reinterpret_cast<char const*>(base64.data()), static_cast<std::size_t>(written)) +
           "'";
}

} // namespace host::embed
