// Serving local files through the asset protocol.
#include "host/security/local_asset_protocol.h"

#include "host/assets/mime_type.h"
#include "host/base/file_descriptor.h"
#include "host/shell/app_origin.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace host::security {

namespace {

std::string const& assetPrefix() {
    // Built once, on the first call, from the scheme and host constants.
    static std::string const prefix = std::string(shell::kAssetScheme) + "://" + std::string(shell::kAppHost) + "/";
    return prefix;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit.
    return -1;
}

Result<std::string> percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both digits must exist, so a trailing "%4" or "%zz" fails. "%2Fhome" decodes to "/home";
        // "%00" yields a NUL, which the scope's resolve refuses.
        int const high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int const low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (i + 2 >= text.size() || high < 0 || low < 0)
            return makeError(ErrorKind::InvalidInput, "bad percent-encoding in the asset address");
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

assets::AssetResponse answer(int status, std::string reason) {
    assets::AssetResponse response;
    response.status = status;
    response.reason = std::move(reason);
    // Every answer carries the header, refusals included.
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(shell::kAppOrigin));
    return response;
}

Error readFailure(ErrorKind kind, std::string const& path, int code) {
    return makeError(kind, "failed to read `" + path + "`: " + std::strerror(code) + " (os error " +
                               std::to_string(code) + ")");
}

} // namespace

Result<assets::AssetResponse> serveLocalAsset(std::string_view address, std::string_view requestingDocumentUrl,
                                              PathScope const& assetScope) {
    // The origin is checked before the address is parsed, so another document gets 403 whatever it
    // asks for.
    if (!shell::isAppOrigin(requestingDocumentUrl))
        return answer(403, "Forbidden");
    // substr clamps to the address's length, so a short address simply compares unequal.
    if (address.substr(0, assetPrefix().size()) != assetPrefix())
        return makeError(ErrorKind::InvalidInput, "not an asset address: " + std::string(address));
    std::string_view encoded = address.substr(assetPrefix().size());
    // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the file name.
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    auto decoded = percentDecode(encoded);
    if (!decoded)
        return decoded.error();
    // convertFileSrc encodes the leading '/' too; an address written by hand may leave it out.
    std::string path = *decoded;
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');

    // The check answers the form it matched, which has no link in it; the file is opened at that form
    // without following links, so a link swapped in meanwhile fails the open instead of leading away.
    auto form = assetScope.resolve(path);
    if (!form)
        return answer(403, "Forbidden");
    BoundedRead read = readRegularFile(*form, kMaxAssetBytes);
    // ELOOP from an open that does not follow links means a link stands at the checked form; it is
    // answered like a scope refusal, not as an error.
    if (read.error == ELOOP)
        return answer(403, "Forbidden");
    if (read.error)
        return readFailure(read.error == ENOENT || read.error == ENOTDIR ? ErrorKind::NotFound : ErrorKind::Io, path,
                           read.error);
    switch (read.refusal) {
    case ReadRefusal::None:
        break;
    case ReadRefusal::NotRegular:
        return makeError(ErrorKind::Io, "failed to read `" + path + "`: not a regular file (a " +
                                            fileTypeName(read.mode) + ")");
    case ReadRefusal::TooLarge:
        return makeError(ErrorKind::Io, "failed to read `" + path + "`: the file has " + std::to_string(read.size) +
                                            " bytes, more than " + std::string(kAssetLimitText));
    case ReadRefusal::UnknownSize:
        return makeError(ErrorKind::Io, "failed to read `" + path +
                                            "`: the file reports a size of 0 but is not empty, so its size is not "
                                            "known (a kernel file)");
    }

    assets::AssetResponse response = answer(200, "OK");
    response.body = std::move(read.bytes);
    response.contentType = assets::mimeTypeFor(
        std::span<unsigned char const>(response.body.data(), response.body.size()), std::string_view(path).substr(1));
    // Content-Type goes first, ahead of the Access-Control-Allow-Origin header that answer added.
    response.headers.insert(response.headers.begin(), {"Content-Type", response.contentType});
    return response;
}

} // namespace host::security
