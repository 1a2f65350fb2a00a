// Replacing ill-formed UTF-8: the host's own check finds the valid prefix and, past it, each maximal
// ill-formed subpart.
#include "host/assets/lossy_utf8.h"

#include "host/base/utf8.h"

namespace host::assets {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

} // namespace

std::string toValidUtf8(std::string_view bytes) {
    std::size_t at = validUtf8Prefix(bytes);
    if (at == bytes.size())
        return std::string(bytes);

    std::string text;
    text.reserve(bytes.size() + 16);
    text.append(bytes.substr(0, at));
    while (at < bytes.size()) {
        long const scanned = scanUtf8Sequence(bytes, at);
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
